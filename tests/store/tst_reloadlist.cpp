/*
 * Checks how a window's list follows its table: a reload walks the record set and fills slots and
 * list box, and a change can then be followed by a shorter reload that alters the list in place.
 * Entry k of the list, slot k + 1 and record position k must mean the same record after each
 * reload that succeeds, and a failed one must leave list and slots alone. The tests also check
 * that a click followed by a change acts only on the record that was shown. Foreign SQL and held
 * locks come in between to see that each step notices them.
 */
#include <SQLiteCpp/Database.h>

#include <QtTest>
#include <exception>
#include <optional>
#include <thread>

#include "platform/Error.h"
#include "platform/db/Recordset.h"
#include "store/ReloadList.h"
#include "store/ShownRecord.h"
#include "support/RecordingReloadTarget.h"
#include "support/StoreFixture.h"

using platform::db::Recordset;
using store::Since;
using store::SlotArray;
using testsupport::RecordingReloadTarget;
using testsupport::StoreFixture;

namespace {

// Spelled as the link table has it; the updates table uses "desc", which its own test passes
// instead.
const QString kDesc = QStringLiteral("Desc");
const QString kPath = QStringLiteral("path");

// A window's list: its record set on link, its slots and its list box.
struct LinkList {
    // The record set works on the fixture's connection, so the fixture has to outlive the list.
    explicit LinkList(StoreFixture& fixture) : records(fixture.db(), QStringLiteral("link")) {
        records.open();
    }
    // The empty argument in the middle stands for the steps: none are given, so the whole reload
    // runs in the calling thread. Passing listed notes what was listed, which a later reloadAfter
    // builds on.
    void reload() {
        store::ReloadList(records, kDesc, kPath, LinkDesc, LinkPath, List1, {}, &listed);
    }
    // Position is the place the changed record had in the list before the change, counted from
    // zero.
    void reloadAfter(store::Changed change, qsizetype position) {
        store::ReloadAfter(change, position, records, kDesc, kPath, LinkDesc, LinkPath, List1,
                           listed);
    }

    Recordset records;
    SlotArray LinkDesc;
    SlotArray LinkPath;
    RecordingReloadTarget List1;
    // Must be the same object from one reload to the next, since it ties the list as filled to the
    // table as it was then.
    store::Listed listed;
};

}  // namespace

// The data functions describe what another program does, as SQL, and the outcome expected. The SQL
// names records by row id, which works because each test starts with a new store.
class TestReloadList : public QObject {
    Q_OBJECT
private slots:
    void oneRecordMapsToSlotOneAndPositionZero();
    void emptyDescriptionIsAnEntryLikeAnyOther();
    void deleteLeavesOneEntryLessAndTheOldSlot();
    void emptyTableLeavesListAndSlotsAsTheyWere();
    void moreThanAThousandRecordsLoadInFull();
    void updatesTableReadsItsOwnDescField();
    void reloadSeesOtherProgramsAndLeavesThemTheStore();
    void reloadListsTheTableAsItStands_data();
    void reloadListsTheTableAsItStands();
    void actsOnlyOnTheRecordShown_data();
    void actsOnlyOnTheRecordShown();
    void walkAwayFillsTheListAfterIt_data();
    void walkAwayFillsTheListAfterIt();
    void reloadAfterAChangeListsTheTableAsItStands_data();
    void reloadAfterAChangeListsTheTableAsItStands();
    void reloadAfterRemovingTheLastRecordLeavesTheList();
    void reloadAfterAChangeLooksAtTheStoreInItsSteps();
};

void TestReloadList::oneRecordMapsToSlotOneAndPositionZero() {
    StoreFixture fixture;
    fixture.addLink(QStringLiteral("Only"), QStringLiteral("/bbs/only.txt"), QStringLiteral("1"));
    LinkList list(fixture);
    list.reload();
    QCOMPARE(list.List1.entries, QStringList{"Only"});
    // Slots count from one while entries and positions count from zero, so the first record has
    // slot 1 and position 0.
    QCOMPARE(list.LinkDesc.at(1), QStringLiteral("Only"));
    QCOMPARE(list.LinkPath.at(1), QStringLiteral("/bbs/only.txt"));
    // A reload leaves the record set on the last record it walked to, here the only one.
    QCOMPARE(list.records.AbsolutePosition(), 0);
}

void TestReloadList::emptyDescriptionIsAnEntryLikeAnyOther() {
    StoreFixture fixture;
    fixture.addLink(QStringLiteral("First"), QStringLiteral("/a"), QStringLiteral("1"));
    fixture.addLink(QString(), QStringLiteral("/b"), QStringLiteral("1"));
    fixture.addLink(QStringLiteral("Third"), QStringLiteral("/c"), QStringLiteral("1"));
    LinkList list(fixture);
    list.reload();
    // If the empty description were skipped, each later entry would sit one place too low, and a
    // click on "Third" would reach the record of /b.
    QCOMPARE(list.List1.entries, (QStringList{"First", "", "Third"}));
    QCOMPARE(list.LinkPath.at(2), QStringLiteral("/b"));
    list.records.setAbsolutePosition(1);
    QCOMPARE(list.records.field(kPath), QStringLiteral("/b"));
    QCOMPARE(list.records.field(kDesc), QString());
}

void TestReloadList::deleteLeavesOneEntryLessAndTheOldSlot() {
    StoreFixture fixture;
    for (const char* name : {"a", "b", "c"}) {
        fixture.addLink(QString::fromLatin1(name), QStringLiteral("/%1").arg(QLatin1String(name)),
                        QStringLiteral("1"));
    }
    LinkList list(fixture);
    list.reload();
    // Position 1 is b, the middle of the three. After its deletion c moves from slot 3 to slot 2.
    list.records.setAbsolutePosition(1);
    list.records.Delete();
    list.reload();
    QCOMPARE(list.List1.entries, (QStringList{"a", "c"}));
    QCOMPARE(list.LinkPath.at(2), QStringLiteral("/c"));
    // Slot 3 still holds the old last record; no entry maps to it.
    QCOMPARE(list.LinkDesc.at(3), QStringLiteral("c"));
    QCOMPARE(list.records.AbsolutePosition(), 1);
}

void TestReloadList::emptyTableLeavesListAndSlotsAsTheyWere() {
    StoreFixture fixture;
    fixture.addLink(QStringLiteral("gone soon"), QStringLiteral("/g"), QStringLiteral("1"));
    LinkList list(fixture);
    list.reload();
    // The reload left the record set on its only record, so this deletes it without a move first.
    list.records.Delete();
    QVERIFY_THROWS_EXCEPTION(platform::Error, list.reload());
    QCOMPARE(list.List1.entries, QStringList{"gone soon"});
    // Still 1, from the first reload: the second one fails before it clears the list, so the old
    // entry and its slot go on matching.
    QCOMPARE(list.List1.clears, 1);
    QCOMPARE(list.LinkDesc.at(1), QStringLiteral("gone soon"));
}

void TestReloadList::moreThanAThousandRecordsLoadInFull() {
    StoreFixture fixture;
    // One transaction around all 1500 inserts spares a commit for each.
    fixture.db().beginImmediate();
    for (int i = 1; i <= 1500; ++i) {
        fixture.addLink(QStringLiteral("link %1").arg(i), QStringLiteral("/f/%1").arg(i),
                        QStringLiteral("1"));
    }
    fixture.db().commit();
    LinkList list(fixture);
    list.reload();
    QCOMPARE(list.List1.entries.size(), 1500);
    // The names count from 1, so the entry at index 1000 is link 1001. This lies past the first
    // thousand, where a load that stops early would show.
    QCOMPARE(list.List1.entries[1000], QStringLiteral("link 1001"));
    QCOMPARE(list.LinkPath.at(1500), QStringLiteral("/f/1500"));
    QCOMPARE(list.records.AbsolutePosition(), 1499);
    // Position 1200 belongs to slot 1201, checked here well away from both ends of the list.
    list.records.setAbsolutePosition(1200);
    QCOMPARE(list.records.field(kPath), list.LinkPath.at(1201));
}

void TestReloadList::updatesTableReadsItsOwnDescField() {
    StoreFixture fixture;
    fixture.insert(QStringLiteral("updates"), {"desc", "path", "dato", "tid"},
                   {"logged", "/u", "5", "21/12/26 10:00:00"});
    Recordset updates(fixture.db(), QStringLiteral("updates"));
    updates.open();
    SlotArray desc;
    SlotArray path;
    RecordingReloadTarget box;
    // Called without steps and without a record of what was listed, as a list that is never
    // changed in place can be.
    store::ReloadList(updates, QStringLiteral("desc"), kPath, desc, path, box);
    QCOMPARE(box.entries, QStringList{"logged"});
    QCOMPARE(path.at(1), QStringLiteral("/u"));
}

void TestReloadList::reloadSeesOtherProgramsAndLeavesThemTheStore() {
    StoreFixture fixture;
    fixture.addLink(QStringLiteral("a"), QStringLiteral("/a"), QStringLiteral("1"));
    fixture.addLink(QStringLiteral("b"), QStringLiteral("/b"), QStringLiteral("1"));
    LinkList list(fixture);
    list.reload();
    // Another program, which does not wait at all, edits and appends between two reloads.
    SQLite::Database other(fixture.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    // This connection has no busy timeout, so the exclusive transaction fails at once if the
    // reload still holds any lock. The appended link sets no path and is still listed.
    other.exec(
        "BEGIN EXCLUSIVE; UPDATE link SET \"Desc\" = 'a, edited' WHERE rowid = 1;"
        "INSERT INTO link (\"Desc\") VALUES ('appended'); COMMIT");
    list.reload();
    QCOMPARE(list.List1.entries, (QStringList{"a, edited", "b", "appended"}));
    // Empties the table so that the next reload has no record to go to and fails.
    other.exec("BEGIN EXCLUSIVE; DELETE FROM link; COMMIT");

    // A reload that fails leaves the store as free as one that succeeds.
    list.records.open();
    QVERIFY_THROWS_EXCEPTION(platform::Error, list.reload());
    QVERIFY(!fixture.db().inTransaction());
    // Goes through only if the failed reload gave up its locks too; otherwise this throws and the
    // test fails.
    other.exec("BEGIN EXCLUSIVE; INSERT INTO link (\"Desc\") VALUES ('new'); COMMIT");
}

namespace {

// Links a, b and c at /a, /b and /c, row ids 1 to 3, listed once.
struct ThreeLinks {
    ThreeLinks() {
        for (const char* name : {"a", "b", "c"}) {
            fixture.addLink(QString::fromLatin1(name),
                            QStringLiteral("/%1").arg(QLatin1String(name)), QStringLiteral("1"));
        }
        list.reload();
    }
    // Reads the table and not the list, to show what a deletion really did to the store.
    QStringList stored() {
        QStringList descs;
        for (const auto& row : fixture.rows(QStringLiteral("link"), {kDesc})) {
            descs << row.front();
        }
        return descs;
    }

    // Declared before the list, as members are built in this order and the list opens its record
    // set on the fixture's connection.
    StoreFixture fixture;
    LinkList list{fixture};
};

}  // namespace

void TestReloadList::reloadListsTheTableAsItStands_data() {
    QTest::addColumn<QString>("elsewhere");  // what another program does after the first reload
    QTest::addColumn<QStringList>("entries");
    // Makes description and path from one word, 'd' and '/d'. The test depends on this when it
    // works out each path from its entry.
    const auto insert = [](const char* desc) {
        return QStringLiteral("INSERT INTO link (Desc, path) VALUES ('%1', '/%1');")
            .arg(QLatin1String(desc));
    };
    QTest::newRow("first deleted") << "DELETE FROM link WHERE rowid = 1" << QStringList{"b", "c"};
    QTest::newRow("middle deleted") << "DELETE FROM link WHERE rowid = 2" << QStringList{"a", "c"};
    QTest::newRow("appended") << insert("d") << QStringList{"a", "b", "c", "d"};
    // With c gone the highest row id is 2, so x gets 3, the id c had. The reload must list x and
    // not the record it knew under that id.
    QTest::newRow("last deleted, its row id taken again")
        << "DELETE FROM link WHERE rowid = 3;" + insert("x") << QStringList{"a", "b", "x"};
    // An emptied table starts its row ids at 1 again, so p and q take the ids of a and b.
    QTest::newRow("all deleted, two appended")
        << "DELETE FROM link;" + insert("p") + insert("q") << QStringList{"p", "q"};
    QTest::newRow("edited") << "UPDATE link SET Desc = 'B', path = '/B' WHERE rowid = 2"
                            << QStringList{"a", "B", "c"};
}

void TestReloadList::reloadListsTheTableAsItStands() {
    QFETCH(QString, elsewhere);
    QFETCH(QStringList, entries);
    ThreeLinks links;
    links.fixture.byAnotherProgram(elsewhere);
    links.list.reload();
    QCOMPARE(links.list.List1.entries, entries);
    // Each entry's place is its record's, in the record set as in the slots.
    for (int k = 0; k < entries.size(); ++k) {
        // k counts entries from zero and the slots from one, so entry 0 is looked up in slot 1.
        QCOMPARE(links.list.LinkPath.at(k + 1), QStringLiteral("/") + entries[k]);
        links.list.records.setAbsolutePosition(k);
        QCOMPARE(links.list.records.field(kDesc), entries[k]);
        QCOMPARE(links.list.records.field(kPath), links.list.LinkPath.at(k + 1));
    }
    // The record set must not keep count of records that are gone, nor miss those added.
    QCOMPARE(links.list.records.RecordCount(), entries.size());
}

void TestReloadList::actsOnlyOnTheRecordShown_data() {
    QTest::addColumn<QString>("elsewhere");  // "hold": another program holds the store
    // True where the other program is quicker than the click, so that showing the record already
    // finds the change.
    QTest::addColumn<bool>("beforeTheClick");
    QTest::addColumn<int>("since");
    QTest::addColumn<QStringList>("stored");
    // Takes the outcome as a Since and stores it as an int, the type of its column, so the rows
    // can use the names.
    const auto row = [](const char* name, const char* elsewhere, bool beforeTheClick, Since since,
                        const QStringList& stored) {
        QTest::newRow(name) << elsewhere << beforeTheClick << static_cast<int>(since) << stored;
    };
    // The window shows c, the last link, and then deletes it.
    row("nothing between", "", false, Since::AsShown, {"a", "b"});
    // Deleting a moves c up one place in the table. What remains is b, so the change found the
    // shown record and not whatever now stands at the old position.
    row("another link deleted", "DELETE FROM link WHERE rowid = 1", false, Since::AsShown, {"b"});
    row("another link appended", "INSERT INTO link (Desc) VALUES ('d')", false, Since::AsShown,
        {"a", "b", "d"});
    // Found by the click itself, so there is no chosen record and no deletion is tried.
    row("deleted before the click", "DELETE FROM link WHERE rowid = 3", true, Since::Deleted,
        {"a", "b"});
    row("edited before the click", "UPDATE link SET Desc = 'c2' WHERE rowid = 3", true,
        Since::Changed, {"a", "b", "c2"});
    row("deleted before the change", "DELETE FROM link WHERE rowid = 3", false, Since::Deleted,
        {"a", "b"});
    row("description edited before the change", "UPDATE link SET Desc = 'c2' WHERE rowid = 3",
        false, Since::Changed, {"a", "b", "c2"});
    // The description is still c, so the path has to be compared as well.
    row("path edited before the change", "UPDATE link SET path = '/elsewhere' WHERE rowid = 3",
        false, Since::Changed, {"a", "b", "c"});
    // Row id 3 exists again but belongs to another link. This counts as changed, and the new link
    // must not be deleted in place of c.
    row("its row id taken again before the change",
        "DELETE FROM link WHERE rowid = 3; INSERT INTO link (Desc, path) VALUES ('new', '/new')",
        false, Since::Changed, {"a", "b", "new"});
    // The new record has the same row id, description and path. Only the fields the list doesn't
    // show differ, so those must be compared too.
    row("its row id taken by a record listed alike before the change",
        "DELETE FROM link WHERE rowid = 3; INSERT INTO link VALUES ('c', '/c', '2', 'later')",
        false, Since::Changed, {"a", "b", "c"});
    row("a field not listed changed before the change",
        "UPDATE link SET dato = '7' WHERE rowid = 3", false, Since::Changed, {"a", "b", "c"});
    // A store that stays held is reported as an outcome, not thrown, and c remains.
    row("the store held past the wait", "hold", false, Since::StoreBusy, {"a", "b", "c"});
}

void TestReloadList::actsOnlyOnTheRecordShown() {
    QFETCH(QString, elsewhere);
    QFETCH(bool, beforeTheClick);
    QFETCH(int, since);
    QFETCH(QStringList, stored);
    ThreeLinks links;
    // Keeps the wait short for the row in which the store is held.
    links.fixture.waitBriefly();
    store::ShownRecord shown(kDesc, kPath);
    // "hold" is a mark and not SQL, so it must not be run; the lock for it is taken further down.
    const auto otherProgram = [&] {
        if (elsewhere != QLatin1String("hold")) {
            links.fixture.byAnotherProgram(elsewhere);
        }
    };
    if (beforeTheClick) {
        otherProgram();
    }
    // Shows position 2 with the texts the list has for it, so that a record edited or deleted
    // since can be told from the one listed.
    const Since onClick =
        shown.show(links.list.records, 2, QStringLiteral("c"), QStringLiteral("/c"));
    if (beforeTheClick) {
        QCOMPARE(static_cast<int>(onClick), since);
        // When the click finds the record changed, nothing may stay chosen, or a later change
        // could act on it.
        QVERIFY(!shown.isChosen());
        QCOMPARE(links.stored(), stored);
        return;
    }
    QCOMPARE(onClick, Since::AsShown);
    otherProgram();
    Since outcome = Since::AsShown;
    int changes = 0;
    {
        // Kept in a block of its own so that the store is free again before the stored links are
        // read.
        std::optional<testsupport::StoreHolder> holder;
        if (elsewhere == QLatin1String("hold")) {
            holder.emplace(links.fixture.storeFile());
        }
        // The callback runs only if the record is still as shown. Counting its calls tells a
        // change that was held back from one that ran without effect.
        outcome = store::changeShown(links.list.records, shown, [&] {
            ++changes;
            links.list.records.Delete();
        });
    }
    QCOMPARE(static_cast<int>(outcome), since);
    QCOMPARE(changes, since == static_cast<int>(Since::AsShown) ? 1 : 0);
    QCOMPARE(links.stored(), stored);
    // Whether the change ran, was refused or met a held store, no transaction may remain open.
    QVERIFY(!links.fixture.db().inTransaction());
}

void TestReloadList::walkAwayFillsTheListAfterIt_data() {
    QTest::addColumn<bool>("held");  // another program holds the store past the wait
    QTest::newRow("free store") << false;
    QTest::newRow("held store") << true;
}

void TestReloadList::walkAwayFillsTheListAfterIt() {
    QFETCH(bool, held);
    StoreFixture fixture;
    fixture.addLink(QStringLiteral("Old"), QStringLiteral("/old"), QStringLiteral("1"));
    LinkList list(fixture);
    list.reload();
    // Adds 2999 links, so with "Old" the table holds 3000. They are made while the store is still
    // free, before the holder takes it.
    fixture.byAnotherProgram(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) INSERT "
        "INTO link (\"Desc\", path, dato) SELECT 'link ' || i, '/f/' || i, '1' FROM n"));
    fixture.waitBriefly();
    std::optional<testsupport::StoreHolder> holder;
    if (held) {
        holder.emplace(fixture.storeFile());
    }

    // The long steps run on a thread of their own: the walk, then the freeing of the old texts.
    // The list and the slots are the caller's to fill, between the two.
    QList<qsizetype> entriesAfterSteps;
    // Runs each step on another thread and joins it at once, so the two threads never work at the
    // same time and the captured variables need no lock.
    const auto away = [&](const std::function<void()>& step) {
        std::exception_ptr failure;
        std::thread([&] {
            try {
                step();
            } catch (...) {
                // An exception that leaves a thread's function ends the program, so it is carried
                // over and thrown again on the calling thread.
                failure = std::current_exception();
            }
        }).join();
        // Noted before the failure is thrown on, so a step that failed leaves its number too.
        entriesAfterSteps << list.List1.entries.size();
        if (failure) {
            std::rethrow_exception(failure);
        }
    };
    const auto reload = [&] {
        store::ReloadList(list.records, kDesc, kPath, list.LinkDesc, list.LinkPath, list.List1,
                          away);
    };
    if (held) {
        QVERIFY_THROWS_EXCEPTION(platform::Error, reload());
    } else {
        reload();
    }
    if (held) {
        // One step ran, the walk that failed, and the list still had its one entry. Neither the
        // filling nor the freeing was reached.
        QCOMPARE(entriesAfterSteps, QList<qsizetype>{1});
        // Nothing changed: the one entry still maps to its slot.
        QCOMPARE(list.List1.entries, QStringList{"Old"});
        QCOMPARE(list.List1.clears, 1);
        QCOMPARE(list.LinkPath.at(1), QStringLiteral("/old"));
        QCOMPARE(list.LinkPath.size(), 1);
        return;
    }
    // After the walk the list still shows its old single entry; by the end of the second step it
    // has all 3000. The filling therefore took place between the steps, on the caller's side.
    QCOMPARE(entriesAfterSteps, (QList<qsizetype>{1, 3000}));
    QCOMPARE(list.List1.entries.size(), 3000);
    // One clear from the first reload and one from this: the list is emptied once and then filled
    // whole.
    QCOMPARE(list.List1.clears, 2);
    QCOMPARE(list.List1.entries[0], QStringLiteral("Old"));
    QCOMPARE(list.List1.entries[2999], QStringLiteral("link 2999"));
    // "Old" takes slot 1, so link n stands in slot n + 1, and slot 2500 has link 2499.
    QCOMPARE(list.LinkDesc.at(2500), QStringLiteral("link 2499"));
    QCOMPARE(list.LinkPath.at(2500), QStringLiteral("/f/2499"));
    QCOMPARE(list.records.AbsolutePosition(), 2999);
    list.records.setAbsolutePosition(2048);
    QCOMPARE(list.records.field(kPath), list.LinkPath.at(2049));
}

void TestReloadList::reloadAfterAChangeListsTheTableAsItStands_data() {
    QTest::addColumn<bool>("deleted");         // the window deletes b, or saves "B2" into it
    QTest::addColumn<QString>("before");       // another program's SQL before the window's change
    QTest::addColumn<QString>("after");        // ... and after it, before the reload
    QTest::addColumn<bool>("sameConnection");  // "after" runs through another record set
    QTest::addColumn<QStringList>("entries");
    // Whether the list may be altered in place. This is expected only if nothing but the window's
    // own change happened since the last reload.
    QTest::addColumn<bool>("inPlace");
    const QString appendD = QStringLiteral("INSERT INTO link (Desc, path) VALUES ('d', '/d')");
    const QString deleteA = QStringLiteral("DELETE FROM link WHERE rowid = 1");
    const QString editC = QStringLiteral("UPDATE link SET Desc = 'C', path = '/C' WHERE rowid = 3");
    // Lists the values in the order of the columns, so that the rows below read as plain calls.
    const auto row = [](const char* name, bool deleted, const QString& before, const QString& after,
                        bool sameConnection, const QStringList& entries, bool inPlace) {
        QTest::newRow(name) << deleted << before << after << sameConnection << entries << inPlace;
    };
    row("deleted, nothing else", true, {}, {}, false, {"a", "c"}, true);
    row("edited, nothing else", false, {}, {}, false, {"a", "B2", "c"}, true);
    // Deleting b in place would give a and c and miss d, so the list has to be filled anew.
    row("deleted, another program appended after", true, {}, appendD, false, {"a", "c", "d"},
        false);
    // The record set still has its old view when b is deleted at position 1. The full reload then
    // drops a as well and leaves c.
    row("deleted, another program deleted before", true, deleteA, {}, false, {"c"}, false);
    row("deleted, another program edited after", true, {}, editC, false, {"a", "C"}, false);
    row("edited, another program appended before", false, appendD, {}, false, {"a", "B2", "c", "d"},
        false);
    row("edited, another program deleted after", false, {}, deleteA, false, {"B2", "c"}, false);
    // The change comes through the window's own connection but another record set, and it must be
    // noticed just like a foreign one.
    row("deleted, another record set appended after", true, {}, appendD, true, {"a", "c", "d"},
        false);
    row("edited, another record set edited after", false, {}, editC, true, {"a", "B2", "C"}, false);
    // The link table is untouched and the entries come out the same, yet the list is filled anew:
    // a foreign write to any table counts as a possible change.
    row("deleted, another program wrote another table after", true, {},
        QStringLiteral("UPDATE temp SET ny = '2'"), false, {"a", "c"}, false);
}

void TestReloadList::reloadAfterAChangeListsTheTableAsItStands() {
    QFETCH(bool, deleted);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, sameConnection);
    QFETCH(QStringList, entries);
    QFETCH(bool, inPlace);
    ThreeLinks links;
    LinkList& list = links.list;
    if (!before.isEmpty()) {
        links.fixture.byAnotherProgram(before);
    }
    // Position 1 is b in the record set's own view, even where another program has already deleted
    // a.
    list.records.setAbsolutePosition(1);
    if (deleted) {
        list.records.Delete();
    } else {
        list.records.Edit();
        list.records.setField(kDesc, QStringLiteral("B2"));
        list.records.Update();
    }
    if (!after.isEmpty()) {
        if (sameConnection) {
            // Runs on the fixture's connection, which the list shares, unlike the branch below.
            links.fixture.exec(QStringLiteral("link"), after);
        } else {
            links.fixture.byAnotherProgram(after);
        }
    }
    // The position given is the one the record had when it was changed, also if the table has
    // shifted since.
    list.reloadAfter(deleted ? store::Changed::Deleted : store::Changed::Edited, 1);

    QCOMPARE(list.List1.entries, entries);
    QCOMPARE(list.List1.changedInPlace, inPlace ? 1 : 0);
    // The first reload in ThreeLinks cleared the list once. A change in place adds no clear, a
    // full reload adds one.
    QCOMPARE(list.List1.clears, inPlace ? 1 : 2);
    QCOMPARE(list.records.RecordCount(), entries.size());
    // Both ways must leave the record set on the last record, so that a caller can't tell them
    // apart by it.
    QCOMPARE(list.records.AbsolutePosition(), entries.size() - 1);
    for (int k = 0; k < entries.size(); ++k) {
        QCOMPARE(list.LinkDesc.at(k + 1), entries[k]);
        // Moves through the record set and checks it against the slots, as a click on entry k
        // would use both.
        list.records.setAbsolutePosition(k);
        QCOMPARE(list.records.field(kDesc), entries[k]);
        QCOMPARE(list.records.field(kPath), list.LinkPath.at(k + 1));
    }
    if (deleted && inPlace) {
        // As after any reload of fewer records, the slot past the last entry keeps its text.
        QCOMPARE(list.LinkDesc.at(3), QStringLiteral("c"));
        QCOMPARE(list.LinkPath.at(3), QStringLiteral("/c"));
    }
    // The next change is taken in place again, as the list stands for the table once more.
    if (entries.size() < 2) {
        // Deleting the only record would empty the table, and a reload of an empty table throws.
        return;
    }
    list.records.setAbsolutePosition(0);
    list.records.Delete();
    list.reloadAfter(store::Changed::Deleted, 0);
    // The first entry goes and the others move up one place, whichever way the list was brought up
    // to date before.
    QCOMPARE(list.List1.entries, entries.mid(1));
    // One more than before: 2 if the first change was taken in place, 1 if it needed a full
    // reload, because that reload makes the list fit the table again.
    QCOMPARE(list.List1.changedInPlace, inPlace ? 2 : 1);
}

void TestReloadList::reloadAfterRemovingTheLastRecordLeavesTheList() {
    StoreFixture fixture;
    fixture.addLink(QStringLiteral("only"), QStringLiteral("/only"), QStringLiteral("1"));
    LinkList list(fixture);
    list.reload();
    list.records.setAbsolutePosition(0);
    list.records.Delete();
    // The reload's first step fails on the empty table: the caller's trap clears the list.
    QVERIFY_THROWS_EXCEPTION(platform::Error, list.reloadAfter(store::Changed::Deleted, 0));
    // The list still names a record that is gone, so from here on it no longer stands for the
    // table. The next reload must not build on it.
    QCOMPARE(list.List1.entries, QStringList{"only"});
    QCOMPARE(list.LinkPath.at(1), QStringLiteral("/only"));
    // Another program's link, appended since, is listed by the next change's reload.
    fixture.byAnotherProgram(QStringLiteral("INSERT INTO link (Desc, path) VALUES ('new', '/n')"));
    // Brings the other program's link into the record set at position 0, so the record added next
    // stands at position 1.
    list.records.Requery();
    list.records.AddNew();
    list.records.setField(kDesc, QStringLiteral("mine"));
    list.records.Update();
    // Deletes the window's own new record, which the list never showed.
    list.records.setAbsolutePosition(1);
    list.records.Delete();
    list.reloadAfter(store::Changed::Deleted, 1);
    // Altering the old list in place would have left "only" in it. A full reload gives the table
    // as it is, with just the other program's link.
    QCOMPARE(list.List1.entries, QStringList{"new"});
}

void TestReloadList::reloadAfterAChangeLooksAtTheStoreInItsSteps() {
    ThreeLinks links;
    LinkList& list = links.list;
    links.fixture.waitBriefly();
    list.records.setAbsolutePosition(1);
    // Deleted while the store is free, so that only the reload after it meets the lock.
    list.records.Delete();
    // Another program holds the store: whatever waits for it must run in the steps given, which
    // may run away from the list's thread, and fail there, with the list as it was.
    std::optional<testsupport::StoreHolder> holder(std::in_place, links.fixture.storeFile());
    QStringList stepsFailed;
    // Notes each failure on its way through and throws it on, so the reload still fails as it
    // would without the note.
    const store::RunStep steps = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const platform::Error& error) {
            stepsFailed << error.message();
            throw;
        }
    };
    QVERIFY_THROWS_EXCEPTION(platform::Error,
                             store::ReloadAfter(store::Changed::Deleted, 1, list.records, kDesc,
                                                kPath, list.LinkDesc, list.LinkPath, list.List1,
                                                list.listed, steps));
    // One failure seen inside a step shows that the store was waited for there. Had it been
    // touched outside the steps, the error would have missed this list.
    QCOMPARE(stepsFailed.size(), 1);
    // The entry b is still shown although its record is deleted, since a reload that fails changes
    // neither the list nor, as the next line checks, the count of changes in place.
    QCOMPARE(list.List1.entries, (QStringList{"a", "b", "c"}));
    QCOMPARE(list.List1.changedInPlace, 0);
    // Once the store is free, the next reload lists the table as it stands.
    holder.reset();
    // A plain reload needs nothing from the failed one: it walks the table afresh and drops b.
    list.reload();
    QCOMPARE(list.List1.entries, (QStringList{"a", "c"}));
}

QTEST_GUILESS_MAIN(TestReloadList)
#include "tst_reloadlist.moc"
