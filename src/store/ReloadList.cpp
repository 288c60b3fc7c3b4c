#include "store/ReloadList.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include "platform/db/Recordset.h"

namespace store {

namespace {

using platform::TextColumn;
using platform::db::Database;
using platform::db::TableMoment;
using platform::db::TableVersion;

// The two fields of every record, in record order, and where the table stood as they were read.
struct Columns {
    TextColumn desc;
    TextColumn path;
    TableMoment moment;
};

// Steps 1 to 4, ending on the last record.
Columns readColumns(platform::db::Recordset& records, const QString& descField,
                    const QString& pathField) {
    // The walk sees the table at one moment, and looks for other programs' commits once. The
    // list shows the table as it stands, other programs' deletes and appends too, so that the
    // record set's places are those of the entries shown.
    Database& db = records.database();
    const platform::db::ReadTransaction snapshot(db);
    const QString what = QStringLiteral("Cannot read table %1").arg(records.table());
    const platform::db::Query query =
        db.prepared(QStringLiteral("SELECT rowid, %1, %2 FROM %3 ORDER BY rowid")
                        .arg(Database::quoted(descField), Database::quoted(pathField),
                             Database::quoted(records.table())));
    const auto bytes = [&query](int index) {
        const SQLite::Column value = query->getColumn(index);
        const char* text = value.getText(nullptr);
        return QByteArrayView(text, value.getBytes());
    };
    Columns columns;
    // One walk in row id order gives the record set its places and the slots their texts.
    records.RequeryFrom([&] {
        std::vector<qint64> keys;
        while (platform::db::sqliteCall(what, [&query] { return query->executeStep(); })) {
            keys.push_back(query->getColumn(0).getInt64());
            columns.desc.append(bytes(1));
            columns.path.append(bytes(2));
        }
        return keys;
    });
    // An empty table fails here, with the list and the slots as they were.
    records.MoveLast();
    columns.moment = db.changes().momentOf(db.changes().tableVersion(records.table()));
    return columns;
}

void run(const RunStep& runStep, const std::function<void()>& step) {
    if (runStep) {
        runStep(step);
    } else {
        step();
    }
}

}  // namespace

void ReloadList(platform::db::Recordset& records, const QString& descField,
                const QString& pathField, SlotArray& LinkDesc, SlotArray& LinkPath,
                ReloadTarget& List1, const RunStep& runStep, Listed* listed) {
    if (listed != nullptr) {
        *listed = {};
    }
    Columns columns;
    run(runStep, [&] { columns = readColumns(records, descField, pathField); });
    const qsizetype n = columns.desc.size();
    TextColumn oldDesc = LinkDesc.assign(std::move(columns.desc));
    TextColumn oldPath = LinkPath.assign(std::move(columns.path));
    // The list shares the descriptions' block with the slots.
    List1.clear();
    List1.addItems(LinkDesc.texts().first(n));
    if (listed != nullptr) {
        listed->moment = columns.moment;
    }
    // The texts of a million records take a moment to free.
    run(runStep, [&] {
        oldDesc = {};
        oldPath = {};
    });
}

void ReloadAfter(Changed change, qsizetype position, platform::db::Recordset& records,
                 const QString& descField, const QString& pathField, SlotArray& LinkDesc,
                 SlotArray& LinkPath, ReloadTarget& List1, Listed& listed, const RunStep& runStep) {
    Database& db = records.database();
    const TableVersion& table = db.changes().tableVersion(records.table());
    const TableMoment since = std::exchange(listed.moment, {});
    // The looks at the store may wait for another program's hold, as the walk may.
    bool inPlace = false;
    QByteArray desc;
    QByteArray path;
    TableMoment now;
    run(runStep, [&] {
        inPlace = db.changes().changedHereOnly(table, since, 1);
        if (!inPlace) {
            return;
        }
        // The list showed the table as it stood, and only this change came since: the other
        // entries still stand for their records, at their places. An empty table leaves the
        // list as it was, as the reload's first step does.
        records.MoveLast();
        if (change == Changed::Edited) {
            records.setAbsolutePosition(position);
            const auto read = [&records](const QString& field) {
                const std::optional<QByteArrayView> bytes = records.fieldBytes(field);
                return bytes ? bytes->toByteArray() : records.field(field).toUtf8();
            };
            desc = read(descField);
            path = read(pathField);
            records.MoveLast();
        }
        now = db.changes().momentOf(table);
    });
    if (!inPlace) {
        ReloadList(records, descField, pathField, LinkDesc, LinkPath, List1, runStep, &listed);
        return;
    }
    if (change == Changed::Deleted) {
        LinkDesc.moveDownOver(position + 1);
        LinkPath.moveDownOver(position + 1);
        List1.removeItem(position);
    } else {
        LinkDesc.replace(position + 1, desc);
        LinkPath.replace(position + 1, path);
        List1.replaceItem(position, desc);
    }
    listed.moment = now;
}

}  // namespace store
