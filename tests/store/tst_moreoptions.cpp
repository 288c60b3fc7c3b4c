/*
 * Checks how options are read from text, kept as rows in a table of the store, and read back, also
 * when another program has filled or shaped that table. Values pass through a reader that gives
 * either a number or a mistake, and the table holds them in their text form. Reading must leave
 * the store as it is and fall back to defaults, while writing makes the table when needed and
 * replaces the rows of the names given. A write that fails must end its transaction, so that the
 * connection can be used again.
 */
#include <QtTest>

#include "platform/Error.h"
#include "store/MoreOptions.h"
#include "support/StoreFixture.h"

using store::findMoreOption;
using store::MoreOptionValues;
using testsupport::StoreFixture;

namespace {

const QString kTable = QStringLiteral("morvick_options");

// Turns readable names into the pairs that writeMoreOptions takes. The lookup isn't checked here,
// so give only names of options that exist.
std::vector<std::pair<const store::MoreOption*, qint64>> values(
    std::initializer_list<std::pair<const char*, qint64>> given) {
    std::vector<std::pair<const store::MoreOption*, qint64>> result;
    for (const auto& [name, value] : given) {
        result.emplace_back(findMoreOption(QString::fromLatin1(name)), value);
    }
    return result;
}

// Lists the names of everything in the schema, so an index or a view that a read left behind would
// be noticed as well as a table.
QStringList tables(StoreFixture& store) {
    QStringList names;
    for (const testsupport::Row& row : store.rows(QStringLiteral("sqlite_master"), {"name"})) {
        names << row.front();
    }
    return names;
}

}  // namespace

// Each test makes a store of its own, and apart from the first test, which needs none, they go
// through that store's connection.
class TestMoreOptions : public QObject {
    Q_OBJECT
private slots:
    void valuesReadAndRefused_data();
    void valuesReadAndRefused();
    void neverSetOptionsLeaveTheStoreAsItWas();
    void writtenOptionsAreReadBackOneRowEach();
    void whatAnotherProgramLeftInTheTable_data();
    void whatAnotherProgramLeftInTheTable();
    void aStoreHeldByAnotherProgramGetsNothing();
};

void TestMoreOptions::valuesReadAndRefused_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");  // -1: refused
    QTest::addColumn<QString>("mistake");
    // The refusals of one option share one message, which has to name the option and say what it
    // takes.
    const QString onOff = QStringLiteral("keep-changes takes \"on\" or \"off\"");
    const QString number = QStringLiteral(
        "kept-text-limit takes a whole number of MiB from 1 to "
        "4096");
    QTest::newRow("on") << "keep-changes"
                        << "on" << qint64{1} << "";
    QTest::newRow("off") << "same-length"
                         << "off" << qint64{0} << "";
    // The words are matched exactly: "On" is refused, not read as "on".
    QTest::newRow("another case") << "keep-changes"
                                  << "On" << qint64{-1} << onOff;
    QTest::newRow("a digit for on") << "keep-changes"
                                    << "1" << qint64{-1} << onOff;
    QTest::newRow("nothing for on/off") << "keep-changes"
                                        << "" << qint64{-1} << onOff;
    QTest::newRow("lowest") << "kept-text-limit"
                            << "1" << qint64{1} << "";
    QTest::newRow("highest") << "kept-text-limit"
                             << "4096" << qint64{4096} << "";
    // Read as decimal, so "064" is 64. A parser that took the leading zero for octal would give 6
    // * 8 + 4 = 52.
    QTest::newRow("leading zero") << "kept-text-limit"
                                  << "064" << qint64{64} << "";
    QTest::newRow("below") << "kept-text-limit"
                           << "0" << qint64{-1} << number;
    // One past each end of the range: 0 and 4097 are refused where 1 and 4096 were taken.
    QTest::newRow("above") << "kept-text-limit"
                           << "4097" << qint64{-1} << number;
    // Number parsers commonly take a sign or a leading blank. These rows hold the reader to digits
    // alone.
    QTest::newRow("a sign") << "kept-text-limit"
                            << "+5" << qint64{-1} << number;
    QTest::newRow("a blank") << "kept-text-limit"
                             << " 5" << qint64{-1} << number;
    QTest::newRow("a unit") << "kept-text-limit"
                            << "5MiB" << qint64{-1} << number;
    QTest::newRow("a fraction") << "kept-text-limit"
                                << "5.5" << qint64{-1} << number;
    QTest::newRow("no number") << "kept-text-limit"
                               << "" << qint64{-1} << number;
    // Forty nines fit no 64-bit integer, which ends at 19 digits. The overflow must give the same
    // refusal as any number above the range, not a wrapped value.
    QTest::newRow("more digits than a number holds")
        << "kept-text-limit" << QString(40, u'9') << qint64{-1} << number;
}

void TestMoreOptions::valuesReadAndRefused() {
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QFETCH(QString, mistake);
    const store::MoreOption* found = findMoreOption(option);
    QVERIFY(found != nullptr);
    const store::ReadValue read = store::readValue(*found, text);
    // -1 can stand for a refusal because no accepted value is negative.
    QCOMPARE(read.value.value_or(-1), value);
    // Only the beginning of the message is compared, so it may go on after it. A value that was
    // accepted must bring no message at all.
    QVERIFY2(mistake.isEmpty() ? read.mistake.isEmpty() : read.mistake.startsWith(mistake),
             qPrintable(read.mistake));
    // "064", for example, reads as 64, and the text written for 64 must read as 64 again, even if
    // it is not the text first given.
    if (read.value) {
        // What the table keeps reads back as the same value.
        QCOMPARE(store::readValue(*found, store::valueText(*found, *read.value)).value, read.value);
    }
}

void TestMoreOptions::neverSetOptionsLeaveTheStoreAsItWas() {
    StoreFixture store;
    const QStringList before = tables(store);
    // The bytes are taken before the options are first read. The file is closed again so that the
    // same object can be opened for the second look.
    QFile file(store.storeFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    const MoreOptionValues read = store::readMoreOptions(store.db());
    // Compares each option with its own declared default; the two lines after the loop pin actual
    // values, so changing a default is noticed here.
    for (const store::MoreOption& option : store::moreOptions()) {
        QCOMPARE(read.value(option.name), option.defaultValue);
    }
    QCOMPARE(read.isOn(store::option::keepChanges), false);
    QCOMPARE(read.value(store::option::keptTextLimit), qint64{64});
    QCOMPARE(tables(store), before);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Byte for byte, which also catches a write that leaves the list of tables unchanged.
    QCOMPARE(file.readAll(), bytes);
}

void TestMoreOptions::writtenOptionsAreReadBackOneRowEach() {
    StoreFixture store;
    store::writeMoreOptions(store.db(), values({{"keep-changes", 1}, {"kept-text-limit", 10}}));
    // The second write names one option again and adds another. The limit goes from 10 to 12 in
    // its one row, and keep-changes, which isn't named, stays on.
    store::writeMoreOptions(store.db(), values({{"kept-text-limit", 12}, {"same-length", 0}}));
    const MoreOptionValues read = store::readMoreOptions(store.db());
    QCOMPARE(read.value(store::option::keepChanges), qint64{1});
    QCOMPARE(read.value(store::option::keptTextLimit), qint64{12});
    QCOMPARE(read.value(store::option::sameLength), qint64{0});
    // The table keeps the forms the command line shows, one row a name.
    std::vector<testsupport::Row> rows = store.rows(kTable, {"name", "value"});
    // Sorted because the order of the rows isn't part of what is promised, and replacing a row may
    // move it.
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (std::vector<testsupport::Row>{
                       {"keep-changes", "on"}, {"kept-text-limit", "12"}, {"same-length", "off"}}));
}

void TestMoreOptions::whatAnotherProgramLeftInTheTable_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("keepChanges");  // as read before the write
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("writeFails");     // how the write's failure begins, or none
    QTest::addColumn<QStringList>("rowsAfter");  // name=value, sorted, after writing
    const QString plain = QStringLiteral(
        "CREATE TABLE morvick_options (name TEXT PRIMARY KEY NOT NULL, "
        "value TEXT NOT NULL);");
    // The write that follows sets keep-changes to on and the limit to 20. The unreadable 'ON' of
    // same-length isn't among the names written, so it stays as it was found.
    QTest::newRow("values that cannot be read stand for the defaults")
        << plain +
               "INSERT INTO morvick_options VALUES ('keep-changes', 'yes'), "
               "('kept-text-limit', '0'), ('same-length', 'ON');"
        << qint64{0} << qint64{64} << ""
        << QStringList{"keep-changes=on", "kept-text-limit=20", "same-length=ON"};
    // The limit has no row here, so it reads as its default of 64. The unknown name must survive
    // the write untouched.
    QTest::newRow("a name of no option is kept")
        << plain +
               "INSERT INTO morvick_options VALUES ('later-option', '7'), "
               "('keep-changes', 'on');"
        << qint64{1} << qint64{64} << ""
        << QStringList{"keep-changes=on", "kept-text-limit=20", "later-option=7"};
    // Without a key a name can stand twice. The limit reads 9, from the later of its rows, while
    // neither NULL nor 5 is "on" or "off", which leaves keep-changes at its default. Writing then
    // leaves one row for each name written.
    QTest::newRow("a table without a key holds one row a name once written")
        << "CREATE TABLE morvick_options (name, value);"
           "INSERT INTO morvick_options VALUES ('kept-text-limit', '8'), "
           "('kept-text-limit', '9'), ('keep-changes', NULL), ('keep-changes', 5);"
        << qint64{0} << qint64{9} << "" << QStringList{"keep-changes=on", "kept-text-limit=20"};
    // The type a value is stored as does not matter: the number 32 reads like "32", and the blob
    // x'6f6e' holds the bytes of "on".
    QTest::newRow("values of other types")
        << "CREATE TABLE morvick_options (name, value);"
           "INSERT INTO morvick_options VALUES ('kept-text-limit', 32), "
           "('keep-changes', x'6f6e');"
        << qint64{1} << qint64{32} << "" << QStringList{"keep-changes=on", "kept-text-limit=20"};
    // Reading takes such a table as if nothing were set. Writing can't do without the fields and
    // fails, so the list of rows is never compared.
    QTest::newRow("a table of that name with other fields")
        << "CREATE TABLE morvick_options (option, setting);"
           "INSERT INTO morvick_options VALUES ('keep-changes', 'on');"
        << qint64{0} << qint64{64} << "Cannot prepare a store query" << QStringList{};
}

void TestMoreOptions::whatAnotherProgramLeftInTheTable() {
    QFETCH(QString, sql);
    QFETCH(qint64, keepChanges);
    QFETCH(qint64, limit);
    QFETCH(QString, writeFails);
    QFETCH(QStringList, rowsAfter);
    StoreFixture store;
    // Runs before the options are first read, so the table is found in the shape the other program
    // gave it.
    store.byAnotherProgram(sql);
    const MoreOptionValues read = store::readMoreOptions(store.db());
    QCOMPARE(read.value(store::option::keepChanges), keepChanges);
    QCOMPARE(read.value(store::option::keptTextLimit), limit);

    try {
        store::writeMoreOptions(store.db(), values({{"keep-changes", 1}, {"kept-text-limit", 20}}));
        // Reached only if nothing was thrown, which is right just for the rows that expect no
        // failure.
        QVERIFY2(writeFails.isEmpty(), "the write went through");
    } catch (const platform::Error& error) {
        // Any message starts with an empty string, so the second condition is needed to fail the
        // test when an unexpected error is thrown.
        QVERIFY2(error.message().startsWith(writeFails) && !writeFails.isEmpty(),
                 qPrintable(error.message()));
        // A transaction left open by the failed write would keep holding the store and get in the
        // way of the next one.
        QVERIFY(!store.db().inTransaction());
        return;
    }
    QStringList rows;
    for (const testsupport::Row& row : store.rows(kTable, {"name", "value"})) {
        rows << row.join(u'=');
    }
    rows.sort();
    QCOMPARE(rows, rowsAfter);
    QCOMPARE(store::readMoreOptions(store.db()).value(store::option::keptTextLimit), qint64{20});
}

void TestMoreOptions::aStoreHeldByAnotherProgramGetsNothing() {
    StoreFixture store;
    // Shortens the wait for a held store, which the write below is meant to run into.
    store.waitBriefly();
    {
        // Holds the store until the end of this block, so the same write can be tried again after
        // it.
        const testsupport::StoreHolder holder(store.storeFile());
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 store::writeMoreOptions(store.db(), values({{"same-length", 1}})));
        QVERIFY(!store.db().inTransaction());
    }
    // The failed write must not leave even an empty options table behind.
    QVERIFY(!tables(store).contains(kTable));
    // Once it is let go, the same write goes through.
    store::writeMoreOptions(store.db(), values({{"same-length", 1}}));
    QVERIFY(store::readMoreOptions(store.db()).isOn(store::option::sameLength));
}

// The guiless main gives the tests a core application and no display, as nothing here shows a
// window.
QTEST_GUILESS_MAIN(TestMoreOptions)
#include "tst_moreoptions.moc"
