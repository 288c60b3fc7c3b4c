#include "store/LinkLooks.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include "platform/db/Database.h"
#include "store/OwnTable.h"
#include "store/Schema.h"

namespace store {

namespace {

using platform::db::Database;
using platform::db::Query;
using platform::db::sqliteCall;

const QString kCreate = QStringLiteral(
    "CREATE TABLE morvick_link_looks (link_id INTEGER PRIMARY KEY, path BLOB NOT NULL, "
    "device INTEGER NOT NULL, inode INTEGER NOT NULL, modified_ns INTEGER NOT NULL, "
    "length INTEGER NOT NULL, head_length INTEGER NOT NULL, head_hash BLOB NOT NULL)");

// The look's link still stands at its row id and names the file that was looked at.
QString stillItsLink(const QString& look) {
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM %1 l WHERE l.rowid = %2.link_id AND "
               "CAST(l.%3 AS BLOB) = %2.path)")
        .arg(Database::quoted(table::link), look, Database::quoted(field::path));
}

// SQLite's whole numbers are signed: the identity's bits are kept as they are.
int64_t asStored(quint64 value) {
    return static_cast<int64_t>(value);
}

}  // namespace

const QString kLinkLooksTable = QStringLiteral("morvick_link_looks");

bool makeLinkLooksGood(Database& db) {
    return makeOwnTableGood(db, kLinkLooksTable, kCreate);
}

void readLinkLooks(Database& db, const std::function<void(qint64, const FileLook&)>& look) {
    if (!db.tableExists(kLinkLooksTable)) {
        return;
    }
    sqliteCall(QStringLiteral("Cannot read what the last pass saw of the files"), [&] {
        const Query read = db.prepared(
            QStringLiteral("SELECT link_id, device, inode, modified_ns, length, head_length, "
                           "head_hash FROM morvick_link_looks f WHERE %1")
                .arg(stillItsLink(QStringLiteral("f"))));
        while (read->executeStep()) {
            const SQLite::Column hash = read->getColumn(6);
            const auto* data = static_cast<const char*>(hash.getBlob());
            look(read->getColumn(0).getInt64(),
                 FileLook{.device = static_cast<quint64>(read->getColumn(1).getInt64()),
                          .inode = static_cast<quint64>(read->getColumn(2).getInt64()),
                          .modifiedNs = read->getColumn(3).getInt64(),
                          .length = read->getColumn(4).getInt64(),
                          .headLength = read->getColumn(5).getInt64(),
                          .headHash = QByteArray(data, hash.getBytes())});
        }
    });
}

void keepLinkLook(Database& db, qint64 linkId, QByteArrayView path, const FileLook& look) {
    sqliteCall(QStringLiteral("Cannot keep what the pass saw of a file"), [&] {
        const Query keep = db.prepared(QStringLiteral(
            "INSERT OR REPLACE INTO morvick_link_looks (link_id, path, device, inode, "
            "modified_ns, length, head_length, head_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        static const char none = 0;
        keep->bind(1, static_cast<int64_t>(linkId));
        keep->bind(2, path.isEmpty() ? &none : path.data(), static_cast<int>(path.size()));
        keep->bind(3, asStored(look.device));
        keep->bind(4, asStored(look.inode));
        keep->bind(5, static_cast<int64_t>(look.modifiedNs));
        keep->bind(6, static_cast<int64_t>(look.length));
        keep->bind(7, static_cast<int64_t>(look.headLength));
        keep->bind(8, look.headHash.isEmpty() ? &none : look.headHash.constData(),
                   static_cast<int>(look.headHash.size()));
        keep->exec();
    });
}

void removeLooksWithoutTheirLink(Database& db) {
    db.exec(QStringLiteral("DELETE FROM morvick_link_looks WHERE NOT %1")
                .arg(stillItsLink(kLinkLooksTable)));
}

}  // namespace store
