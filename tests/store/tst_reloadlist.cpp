#include <SQLiteCpp/Database.h>

#include <QtTest>

#include "platform/Error.h"
#include "platform/db/Recordset.h"
#include "store/ReloadList.h"
#include "support/RecordingListBox.h"
#include "support/StoreFixture.h"

using platform::db::Recordset;
using store::SlotArray;
using testsupport::RecordingListBox;
using testsupport::StoreFixture;

namespace {

const QString kDesc = QStringLiteral("Desc");
const QString kPath = QStringLiteral("path");

// A window's list: its record set on link, its slots and its list box.
struct LinkList {
    explicit LinkList(StoreFixture& fixture) : records(fixture.db(), QStringLiteral("link")) {
        records.open();
    }
    void reload() { store::ReloadList(records, kDesc, kPath, LinkDesc, LinkPath, List1); }

    Recordset records;
    SlotArray<QString> LinkDesc;
    SlotArray<QString> LinkPath;
    RecordingListBox List1;
};

}  // namespace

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
};

void TestReloadList::oneRecordMapsToSlotOneAndPositionZero() {
    StoreFixture fixture;
    fixture.addLink(QStringLiteral("Only"), QStringLiteral("/bbs/only.txt"), QStringLiteral("1"));
    LinkList list(fixture);
    list.reload();
    QCOMPARE(list.List1.entries, QStringList{"Only"});
    QCOMPARE(list.LinkDesc.at(1), QStringLiteral("Only"));
    QCOMPARE(list.LinkPath.at(1), QStringLiteral("/bbs/only.txt"));
    QCOMPARE(list.records.AbsolutePosition(), 0);
}

void TestReloadList::emptyDescriptionIsAnEntryLikeAnyOther() {
    StoreFixture fixture;
    fixture.addLink(QStringLiteral("First"), QStringLiteral("/a"), QStringLiteral("1"));
    fixture.addLink(QString(), QStringLiteral("/b"), QStringLiteral("1"));
    fixture.addLink(QStringLiteral("Third"), QStringLiteral("/c"), QStringLiteral("1"));
    LinkList list(fixture);
    list.reload();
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
    list.records.Delete();
    QVERIFY_THROWS_EXCEPTION(platform::Error, list.reload());
    QCOMPARE(list.List1.entries, QStringList{"gone soon"});
    QCOMPARE(list.List1.clears, 1);
    QCOMPARE(list.LinkDesc.at(1), QStringLiteral("gone soon"));
}

void TestReloadList::moreThanAThousandRecordsLoadInFull() {
    StoreFixture fixture;
    fixture.db().beginImmediate();
    for (int i = 1; i <= 1500; ++i) {
        fixture.addLink(QStringLiteral("link %1").arg(i), QStringLiteral("/f/%1").arg(i),
                        QStringLiteral("1"));
    }
    fixture.db().commit();
    LinkList list(fixture);
    list.reload();
    QCOMPARE(list.List1.entries.size(), 1500);
    QCOMPARE(list.List1.entries[1000], QStringLiteral("link 1001"));
    QCOMPARE(list.LinkPath.at(1500), QStringLiteral("/f/1500"));
    QCOMPARE(list.records.AbsolutePosition(), 1499);
    list.records.setAbsolutePosition(1200);
    QCOMPARE(list.records.field(kPath), list.LinkPath.at(1201));
}

void TestReloadList::updatesTableReadsItsOwnDescField() {
    StoreFixture fixture;
    fixture.insert(QStringLiteral("updates"), {"desc", "path", "dato", "tid"},
                   {"logged", "/u", "5", "21/12/26 10:00:00"});
    Recordset updates(fixture.db(), QStringLiteral("updates"));
    updates.open();
    SlotArray<QString> desc;
    SlotArray<QString> path;
    RecordingListBox box;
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
    other.exec(
        "BEGIN EXCLUSIVE; UPDATE link SET \"Desc\" = 'a, edited' WHERE rowid = 1;"
        "INSERT INTO link (\"Desc\") VALUES ('appended'); COMMIT");
    list.reload();
    QCOMPARE(list.List1.entries, (QStringList{"a, edited", "b"}));
    other.exec("BEGIN EXCLUSIVE; DELETE FROM link; COMMIT");

    // A reload that fails leaves the store as free as one that succeeds.
    list.records.open();
    QVERIFY_THROWS_EXCEPTION(platform::Error, list.reload());
    QVERIFY(!fixture.db().inTransaction());
    other.exec("BEGIN EXCLUSIVE; INSERT INTO link (\"Desc\") VALUES ('new'); COMMIT");
}

QTEST_GUILESS_MAIN(TestReloadList)
#include "tst_reloadlist.moc"
