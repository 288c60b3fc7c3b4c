/*
 * Changes real files, runs passes over them and compares what the store then holds: the update
 * rows, the text kept beside them and the remembered looks at the files. A Pass joins a store and
 * a watch; a test sets options, links files through file(), changes them, calls watch.pass() and
 * reads back through updates(). Order matters: a change made before the first pass is measured
 * against the stored length, a later one also against the look an earlier pass took. The Openings
 * counter shows from the kernel's side whether a pass opened a file.
 */
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>

#include "store/KeptText.h"
#include "store/MoreOptions.h"
#include "support/StoreFixture.h"
#include "support/WatchFixture.h"

using store::KeptText;
using testsupport::Row;
using testsupport::StoreFixture;
using testsupport::Watch;

namespace {

const QStringList kOurTables = {"morvick_kept_text", "morvick_link_looks", "morvick_options"};

// Hands the whole set to one writeMoreOptions call. Writing makes the morvick_options table even
// when the values are 0, which withTheOptionsOffNothingMoreIsDone expects.
void setOptions(StoreFixture& store, std::initializer_list<std::pair<QString, qint64>> options) {
    std::vector<std::pair<const store::MoreOption*, qint64>> values;
    for (const auto& [name, value] : options) {
        values.emplace_back(store::findMoreOption(name), value);
    }
    store::writeMoreOptions(store.db(), values);
}

// Without append the file is emptied in place and keeps its inode, so to a pass it is the same
// file with other bytes. A new inode needs a rename, as some tests do.
void write(const QString& path, const QByteArray& bytes, bool append = false) {
    QFile file(path);
    // The conditional binds weaker than the bar, so Truncate goes with WriteOnly alone; Append by
    // itself already implies writing in QFile.
    QVERIFY(file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets the file's last change to the nanosecond, as `touch -d` does.
void setModified(const QString& path, qint64 seconds, long nanoseconds) {
    // The two entries are the access and the modification time. The call works on the path without
    // opening the file, so it adds nothing to an Openings count.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    QVERIFY(::utimensat(AT_FDCWD, qPrintable(path), times, 0) == 0);
}

// Counts the openings of the files in a folder, as the kernel reports them.
class Openings {
public:
    // Counting starts here; files opened earlier are not in the queue. IN_NONBLOCK lets count()
    // stop when the queue is empty, where a blocking read would wait for the next event.
    explicit Openings(const QString& folder)
        : m_descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(m_descriptor, qPrintable(folder), IN_OPEN);
    }
    ~Openings() { ::close(m_descriptor); }
    Openings(const Openings&) = delete;
    Openings& operator=(const Openings&) = delete;
    // Those since the last call.
    int count() const {
        int openings = 0;
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
            if (got <= 0) {
                return openings;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                openings += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                // Records vary in size: len counts the name after the struct with its padding, and
                // is 0 for an event without a name. Stepping by the struct alone would land inside
                // a name.
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            }
        }
    }

private:
    int m_descriptor;
};

// The store with links to files in a folder of their own, which the pass's openings are
// counted in, and the main window's side of its passes.
struct Pass {
    Pass() { QVERIFY(QDir(store.folder()).mkdir(QStringLiteral("files"))); }
    // Links the file with its present length, so a pass that follows at once finds no change in
    // length. Row ids follow the order of the calls: the first file is link 1, the second link 2.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = store.folder() + QStringLiteral("/files/") + name;
        write(path, bytes);
        store.addLink(name, path, QString::number(bytes.size()));
        return path;
    }
    // The updates as they stand, with what each kept ("-" for none).
    std::vector<Row> updates() {
        std::vector<Row> rows;
        // The dato of an update is the length before its change: a file that grows from 6 to 13
        // bytes gives 6. The row id joins an update to its kept text.
        const auto ids = store.rows(QStringLiteral("updates"), {"rowid", "desc", "dato"});
        for (const Row& row : ids) {
            const std::optional<KeptText> kept = store::keptTextOf(store.db(), row[0].toLongLong());
            QString text = QStringLiteral("-");
            if (kept) {
                text = (kept->kind == KeptText::Kind::Added ? QStringLiteral("added ")
                                                            : QStringLiteral("rewritten ")) +
                       (kept->binary ? QStringLiteral("binary %1").arg(kept->count)
                                     : QString::fromUtf8(kept->text));
                // An update whose text could not be read shows its kind and then the note, with no
                // text between them.
                if (!kept->note.isEmpty()) {
                    text += kept->note;
                }
            }
            rows.push_back({row[1], row[2], text});
        }
        return rows;
    }
    QStringList ourTables() {
        QStringList tables;
        for (const QString& name : kOurTables) {
            if (store.db().tableExists(name)) {
                tables << name;
            }
        }
        return tables;
    }

    // The watch is built from the store, so the store must be declared first; members are
    // destroyed in reverse order, so it also outlives the watch.
    StoreFixture store;
    Watch watch{store};
};

}  // namespace

// Each test builds its own Pass and shares no state with the others. A slot ending in _data fills
// the rows that QFETCH reads in the slot of the same name.
class TestKeptPass : public QObject {
    Q_OBJECT
private slots:
    void withTheOptionsOffNothingMoreIsDone();
    void eachChangeKeepsWhatItAdded();
    void theAlertCarriesEachUpdatesFirstLine();
    void sameLengthRewritesAreLoggedOncePerChange_data();
    void sameLengthRewritesAreLoggedOncePerChange();
    void sameLengthAloneOpensNoFile();
    void aPassOverSomeLinksComparesWithTheirOwnLooks();
    void aFileThatCannotBeReadKeepsItsUpdate();
    void theOldestTextGoesPastTheLimit();
    void theLimitCountsWhatAnotherProgramRemoved();
    void aFileThatGrowsInSmallStepsStillTellsARewrite();
    void textAndLooksThatLostTheirRowGoAtTheNextPass();
    void aDamagedTableOfTextIsMadeGoodAndTheUpdatesStay_data();
    void aDamagedTableOfTextIsMadeGoodAndTheUpdatesStay();
};

void TestKeptPass::withTheOptionsOffNothingMoreIsDone() {
    Pass pass;
    const QString news = pass.file(QStringLiteral("news.txt"), "one\n");
    const QString same = pass.file(QStringLiteral("same.txt"), "same\n");
    const Openings openings(pass.store.folder() + QStringLiteral("/files"));
    write(news, "two\n", true);
    setModified(same, 1'700'000'000, 5);
    // Reading the count also empties the queue, so the 0 expected after the pass covers the pass
    // alone.
    QCOMPARE(openings.count(), 1);  // the test's own write
    pass.watch.pass();
    // The specified update alone: no file opened, no table of the program's own made.
    QCOMPARE(pass.updates(), (std::vector<Row>{{"news.txt", "4", "-"}}));
    QCOMPARE(openings.count(), 0);
    QCOMPARE(pass.ourTables(), QStringList());
    QVERIFY(!pass.watch.window.received.front().first.front().kept);

    // Options written and off again: the pass reads them and still does nothing more.
    setOptions(pass.store, {{store::option::keepChanges, 0}, {store::option::sameLength, 0}});
    write(news, "three\n", true);
    setModified(same, 1'700'000'001, 0);
    QCOMPARE(openings.count(), 1);
    pass.watch.pass();
    QCOMPARE(pass.updates().size(), 2u);
    QCOMPARE(openings.count(), 0);
    QCOMPARE(pass.ourTables(), QStringList{"morvick_options"});
}

// Takes board.log through growth, shrinking, a rewrite in place and binary bytes, with a pass
// after each change. Its lengths run 6, 13, 4, 24, 30, 34, and the expected rows show the length
// before each change.
void TestKeptPass::eachChangeKeepsWhatItAdded() {
    Pass pass;
    setOptions(pass.store, {{store::option::keepChanges, 1}});
    const QString log = pass.file(QStringLiteral("board.log"), "first\n");
    const QString other = pass.file(QStringLiteral("other.log"), "other\n");
    pass.watch.pass();  // the first look at each file
    QVERIFY(pass.updates().empty());

    write(log, "second\n", true);
    pass.watch.pass();
    write(log, "cut\n");  // shrank
    pass.watch.pass();
    // The length goes from 4 to 24, which alone would read as 20 bytes added. The file no longer
    // begins as it did, so the whole text is kept as rewritten.
    write(log, "new first line\nand more\n");  // written anew in place, longer
    pass.watch.pass();
    write(log, "added\n", true);
    // Replaced by rename: another file under the same name.
    write(other + QStringLiteral(".new"), "other\nreplaced\n");
    QVERIFY(::rename(qPrintable(other + QStringLiteral(".new")), qPrintable(other)) == 0);
    pass.watch.pass();
    // The length is given because the bytes hold zeros; read as a C string they would end after
    // two. For binary data updates() shows the count, here 4.
    write(log, QByteArray("\x01\x02\0\0", 4), true);
    pass.watch.pass();
    QCOMPARE(pass.updates(),
             (std::vector<Row>{{"board.log", "6", "added second\n"},
                               {"board.log", "13", "rewritten cut\n"},
                               {"board.log", "4", "rewritten new first line\nand more\n"},
                               {"board.log", "24", "added added\n"},
                               {"other.log", "6", "rewritten other\nreplaced\n"},
                               {"board.log", "30", "added binary 4"}}));
}

void TestKeptPass::theAlertCarriesEachUpdatesFirstLine() {
    Pass pass;
    setOptions(pass.store, {{store::option::keepChanges, 1}});
    const QString a = pass.file(QStringLiteral("a.log"), "a\n");
    const QString b = pass.file(QStringLiteral("b.log"), "b\n");
    // No pass has looked at the files yet, so the stored length decides where the added text
    // begins: 2 bytes of a.log are known, and what follows them is kept.
    write(a, "first line\nsecond line\n", true);
    write(b, "caf\xc3\xa9 \xff no newline", true);
    pass.watch.pass();
    const watch::UpdatesAlert& alert = pass.watch.window.received.front();
    QCOMPARE(alert.count, 2);
    // The alert holds the first line without its newline, or the whole text if it has none. The
    // bytes are compared directly, as a turn through QString would replace the invalid 0xff.
    QCOMPARE(alert.first.at(0).kept->text, QByteArray("first line"));
    QCOMPARE(alert.first.at(1).kept->text, QByteArray("caf\xc3\xa9 \xff no newline"));
    // The store keeps the whole text.
    QCOMPARE(store::keptTextOf(pass.store.db(), 1)->text, QByteArray("first line\nsecond line\n"));
}

// The last row keeps text but has same-length off, and must log nothing: keeping text does not by
// itself make a new time or inode count.
void TestKeptPass::sameLengthRewritesAreLoggedOncePerChange_data() {
    QTest::addColumn<bool>("noticed");  // same-length on
    QTest::addColumn<bool>("keeping");  // keep-changes on
    QTest::newRow("same-length on") << true << false;
    QTest::newRow("same-length and kept text on") << true << true;
    QTest::newRow("same-length off: length alone decides") << false << true;
}

void TestKeptPass::sameLengthRewritesAreLoggedOncePerChange() {
    QFETCH(bool, noticed);
    QFETCH(bool, keeping);
    Pass pass;
    setOptions(pass.store, {{store::option::sameLength, qint64{noticed}},
                            {store::option::keepChanges, qint64{keeping}}});
    const QString path = pass.file(QStringLiteral("board.log"), "abcd\n");
    setModified(path, 1'700'000'000, 100);
    pass.watch.pass();  // the first look: nothing to compare with yet
    pass.watch.pass();
    QCOMPARE(pass.updates().size(), 0u);

    // A touch, to the nanosecond; the next pass finds nothing new.
    setModified(path, 1'700'000'000, 101);
    // The first of the two passes logs the touch and stores the new look; without that the second
    // would log the same touch again.
    pass.watch.pass();
    pass.watch.pass();
    // A time that goes back counts too.
    setModified(path, 1'600'000'000, 0);
    pass.watch.pass();
    // Another inode at the same length and time: another file.
    write(path + QStringLiteral(".new"), "wxyz\n");
    // With the old file's length and time, the new one has to be told by its inode.
    setModified(path + QStringLiteral(".new"), 1'600'000'000, 0);
    QVERIFY(::rename(qPrintable(path + QStringLiteral(".new")), qPrintable(path)) == 0);
    pass.watch.pass();
    pass.watch.pass();
    if (!noticed) {
        QVERIFY(pass.updates().empty());
        return;
    }
    const QString kept = keeping ? QStringLiteral("rewritten ") : QString();
    const auto shown = [&](const char* text) {
        return keeping ? kept + QLatin1String(text) : QStringLiteral("-");
    };
    // Three changes give three rows with the unchanged length 5. A new time does not tell which
    // bytes differ, so with text kept the whole file is stored as rewritten.
    QCOMPARE(pass.updates(), (std::vector<Row>{{"board.log", "5", shown("abcd\n")},
                                               {"board.log", "5", shown("abcd\n")},
                                               {"board.log", "5", shown("wxyz\n")}}));
    // The length stays as it was stored.
    QCOMPARE(pass.store.single(QStringLiteral("link"), QStringLiteral("dato")),
             QStringLiteral("5"));
}

void TestKeptPass::sameLengthAloneOpensNoFile() {
    Pass pass;
    setOptions(pass.store, {{store::option::sameLength, 1}});
    const QString path = pass.file(QStringLiteral("board.log"), "abcd\n");
    const Openings openings(pass.store.folder() + QStringLiteral("/files"));
    pass.watch.pass();
    setModified(path, 1'700'000'000, 7);
    pass.watch.pass();
    write(path, "grown\n", true);
    QCOMPARE(openings.count(), 1);  // the test's own write
    pass.watch.pass();
    QCOMPARE(pass.updates().size(), 2u);
    QCOMPARE(openings.count(), 0);
}

// A pass over one link must leave the other's change waiting to be found. Link 2 is passed over
// twice to show that its look was stored; link 1 is logged when its own turn comes.
void TestKeptPass::aPassOverSomeLinksComparesWithTheirOwnLooks() {
    Pass pass;
    setOptions(pass.store, {{store::option::sameLength, 1}, {store::option::keepChanges, 1}});
    const QString a = pass.file(QStringLiteral("a.log"), "aaaa\n");
    const QString b = pass.file(QStringLiteral("b.log"), "bbbb\n");
    pass.watch.pass();
    setModified(a, 1'700'000'000, 1);
    setModified(b, 1'700'000'000, 2);
    write(b, "more\n", true);
    const auto passOver = [&pass](std::initializer_list<qint64> ids) {
        const std::vector<qint64> rowIds(ids);
        watch::CheckLinks(pass.watch.records, pass.watch.state, pass.watch.system,
                          pass.watch.window, rowIds);
        QThreadPool::globalInstance()->waitForDone();
    };
    passOver({2});
    passOver({2});
    passOver({1});
    QCOMPARE(pass.updates(), (std::vector<Row>{{"b.log", "5", "added more\n"},
                                               {"a.log", "5", "rewritten aaaa\n"}}));
}

// The length comes from the look and the text from a later read, so the two can disagree. The
// update must stay, with a note in place of text, and the link must take the length that was
// looked at, 5 + 5 = 10.
void TestKeptPass::aFileThatCannotBeReadKeepsItsUpdate() {
    Pass pass;
    setOptions(pass.store, {{store::option::keepChanges, 1}});
    const QString path = pass.file(QStringLiteral("board.log"), "text\n");
    pass.watch.pass();
    write(path, "more\n", true);
    // Between the pass's look and its read another program puts a FIFO in the file's place.
    pass.watch.system.afterFileFacts = [&path](const QString& looked) {
        if (looked == path) {
            QFile::remove(path);
            ::mkfifo(qPrintable(path), 0600);
        }
    };
    pass.watch.pass();
    QCOMPARE(pass.updates(),
             (std::vector<Row>{{"board.log", "5",
                                "added The text could not be read: it is no longer a regular "
                                "file."}}));
    QCOMPARE(pass.store.single(QStringLiteral("link"), QStringLiteral("dato")),
             QStringLiteral("10"));
}

void TestKeptPass::theOldestTextGoesPastTheLimit() {
    Pass pass;
    setOptions(pass.store, {{store::option::keepChanges, 1}, {store::option::keptTextLimit, 1}});
    const QString path = pass.file(QStringLiteral("big.log"), "");
    pass.watch.pass();
    // 64 KiB kept by each of 20 passes; 1 MiB holds 16 of them.
    for (int i = 0; i < 20; ++i) {
        write(path, QByteArray(64 * 1024, char('a' + i)), true);
        pass.watch.pass();
    }
    const std::vector<Row> updates = pass.updates();
    QCOMPARE(updates.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        // 20 texts meet room for 16: the four oldest, 0 to 3, lose their text while their update
        // rows stay.
        const QString text =
            i < 4 ? QStringLiteral("-")
                  : QStringLiteral("added ") + QString(64 * 1024, QChar(u'a' + int(i)));
        QVERIFY2(updates[i][2] == text, qPrintable(QString::number(i)));
    }
}

void TestKeptPass::theLimitCountsWhatAnotherProgramRemoved() {
    Pass pass;
    setOptions(pass.store, {{store::option::keepChanges, 1}, {store::option::keptTextLimit, 1}});
    const QString path = pass.file(QStringLiteral("big.log"), "");
    pass.watch.pass();
    const auto growAndPass = [&](int times) {
        for (int i = 0; i < times; ++i) {
            write(path, QByteArray(64 * 1024, 'x'), true);
            pass.watch.pass();
        }
    };
    growAndPass(15);
    QCOMPARE(pass.store.rows(store::kKeptTextTable, {"update_id"}).size(), 15u);
    // Another program removes the ten oldest texts: the five more passes' texts fit beside the
    // five left, and none goes.
    pass.store.byAnotherProgram(
        QStringLiteral("DELETE FROM morvick_kept_text WHERE update_id <= 10"));
    // Ids 11 to 15 are left and 16 to 20 join them. A count that missed the deletion would stand
    // at 20 texts, over the 16 that fit, and would drop some.
    growAndPass(5);
    QCOMPARE(pass.store.rows(store::kKeptTextTable, {"update_id"}).size(), 10u);
    // The pass's own count goes on from there: past 16 texts the oldest go.
    growAndPass(8);
    // Eight more make 18, ids 11 to 28. The two oldest go, so 13 is the first of the 16 left.
    const auto kept = pass.store.rows(store::kKeptTextTable, {"update_id"});
    QCOMPARE(kept.size(), 16u);
    QCOMPARE(kept.front().front(), QStringLiteral("13"));
}

void TestKeptPass::aFileThatGrowsInSmallStepsStillTellsARewrite() {
    Pass pass;
    setOptions(pass.store, {{store::option::keepChanges, 1}});
    const QString path = pass.file(QStringLiteral("board.log"), QByteArray(100, 'a'));
    pass.watch.pass();
    const auto hashed = [&pass] {
        return pass.store.single(QStringLiteral("morvick_link_looks"),
                                 QStringLiteral("head_length"));
    };
    // Each growth is added; the first bytes hashed stay until they could be twice as many.
    for (int i = 0; i < 6; ++i) {
        // The file grows through 120, 140, 160, 180, 200 and 220 bytes. At 200 the hashed head is
        // still the first 100; at 220 it is taken anew over the whole file.
        write(path, QByteArray(20, 'b'), true);
        pass.watch.pass();
        QCOMPARE(hashed(), i < 5 ? QStringLiteral("100") : QStringLiteral("220"));
    }
    // The first byte rewritten in place, then more added: a rewrite.
    QFile file(path);
    // ReadWrite without Truncate overwrites byte 0 and leaves the inode and the length of 220.
    // Closing flushes the Z before the append, so the pass sees 225 bytes with a changed
    // beginning.
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.write("Z");
    file.close();
    write(path, "more\n", true);
    pass.watch.pass();
    // Emptied and written anew longer, as logrotate's copytruncate leaves it: a rewrite.
    write(path, QByteArray(300, 'c'));
    // 300 bytes are more than the 225 seen before, so the length looks like growth and the
    // beginning must tell the rewrite.
    pass.watch.pass();
    std::vector<Row> updates = pass.updates();
    QCOMPARE(updates.size(), 8u);
    for (std::size_t i = 0; i < 6; ++i) {
        QCOMPARE(updates[i][2], QStringLiteral("added ") + QString(20, u'b'));
    }
    QVERIFY2(updates[6][2].startsWith(QStringLiteral("rewritten Z")), qPrintable(updates[6][2]));
    QCOMPARE(updates[7][2], QStringLiteral("rewritten ") + QString(300, u'c'));
}

void TestKeptPass::textAndLooksThatLostTheirRowGoAtTheNextPass() {
    Pass pass;
    setOptions(pass.store, {{store::option::keepChanges, 1}});
    const QString a = pass.file(QStringLiteral("a.log"), "a\n");
    const QString b = pass.file(QStringLiteral("b.log"), "b\n");
    write(a, "more a\n", true);
    write(b, "more b\n", true);
    pass.watch.pass();
    // Another program deletes the last update and a link, and puts others at their row ids.
    pass.store.byAnotherProgram(QStringLiteral(
        "DELETE FROM updates WHERE rowid = 2; INSERT INTO updates VALUES ('x', 'x', '1', '');"
        "DELETE FROM link WHERE rowid = 2; INSERT INTO link VALUES ('c', 'c.log', '0', '');"));
    // The inserted update takes the freed row id 2. The old text must not show under it even
    // before the next pass has cleared that text away.
    QCOMPARE(pass.updates(), (std::vector<Row>{{"a.log", "2", "added more a\n"}, {"x", "1", "-"}}));
    pass.watch.pass();
    QCOMPARE(pass.store.rows(store::kKeptTextTable, {"update_id"}), (std::vector<Row>{{"1"}}));
    QCOMPARE(pass.store.rows(QStringLiteral("morvick_link_looks"), {"link_id"}),
             (std::vector<Row>{{"1"}}));
}

// The SQL damages the table between two passes. A table made anew does not bring back the first
// update's text, so that update shows "-" in each case.
void TestKeptPass::aDamagedTableOfTextIsMadeGoodAndTheUpdatesStay_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("kept");  // by the second pass
    const QString three = QStringLiteral("added three\n");
    QTest::newRow("dropped") << "DROP TABLE morvick_kept_text" << three;
    QTest::newRow("made again in another form")
        << "DROP TABLE morvick_kept_text; CREATE TABLE morvick_kept_text (update_id PRIMARY KEY)"
        << three;
    QTest::newRow("a trigger that refuses its rows")
        << "CREATE TRIGGER no_text BEFORE INSERT ON morvick_kept_text BEGIN SELECT "
           "RAISE(ABORT, 'no text'); END"
        << three;
    QTest::newRow("a view in its place")
        << "DROP TABLE morvick_kept_text; CREATE VIEW morvick_kept_text AS SELECT 1 AS x" << three;
    // Not the program's to drop: the pass keeps no text until its name is free again.
    QTest::newRow("another table's index under its name")
        << "DROP TABLE morvick_kept_text; CREATE INDEX morvick_kept_text ON link (path)"
        << "-";
}

void TestKeptPass::aDamagedTableOfTextIsMadeGoodAndTheUpdatesStay() {
    QFETCH(QString, sql);
    QFETCH(QString, kept);
    Pass pass;
    setOptions(pass.store, {{store::option::keepChanges, 1}});
    const QString path = pass.file(QStringLiteral("board.log"), "one\n");
    write(path, "two\n", true);
    pass.watch.pass();
    pass.store.byAnotherProgram(sql);
    write(path, "three\n", true);
    pass.watch.pass();
    // Lengths run 4, 8, 14. Damage to the kept text must not cost an update: both rows and the
    // link's new length are there, and the window is told of no damage.
    QCOMPARE(pass.updates(), (std::vector<Row>{{"board.log", "4", "-"}, {"board.log", "8", kept}}));
    QCOMPARE(pass.store.single(QStringLiteral("link"), QStringLiteral("dato")),
             QStringLiteral("14"));
    QCOMPARE(pass.watch.window.damage, QStringList());
    QCOMPARE(testsupport::integrityCheck(pass.store.db()), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestKeptPass)
#include "tst_keptpass.moc"
