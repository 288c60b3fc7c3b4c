/*
 * Keeps for each link the look a pass took of its file, and gives it back only while the path
 * asked about equals the path stored with it. LinkLooksReader steps one ordered SELECT alongside a
 * caller asking in rising link ids, while linkLookOf fetches a single row by key; both build the
 * FileLook in lookIn. Writing and clearing up need the table to exist, so makeLinkLooksGood comes
 * before them; reading yields nothing without it.
 */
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

// makeOwnTableGood compares this text with the one in the schema, so even a changed space here
// drops the looks already kept.
const QString kCreate = QStringLiteral(
    "CREATE TABLE morvick_link_looks (link_id INTEGER PRIMARY KEY, path BLOB NOT NULL, "
    "device INTEGER NOT NULL, inode INTEGER NOT NULL, modified_ns INTEGER NOT NULL, "
    "length INTEGER NOT NULL, head_length INTEGER NOT NULL, head_hash BLOB NOT NULL)");

// The look's link still stands at its row id and names the file that was looked at.
QString stillItsLink(const QString& look) {
    // SQLite never finds a text equal to a blob, so a path held as text beside the link is cast
    // before it meets the look's blob.
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM %1 l WHERE l.rowid = %2.link_id AND "
               "CAST(l.%3 AS BLOB) = %2.path)")
        .arg(Database::quoted(table::link), look, Database::quoted(field::path));
}

// SQLite's whole numbers are signed: the identity's bits are kept as they are.
int64_t asStored(quint64 value) {
    // 2^64 - 1, say, is stored as -1, and lookIn's cast back to quint64 restores it.
    return static_cast<int64_t>(value);
}

}  // namespace

const QString kLinkLooksTable = QStringLiteral("morvick_link_looks");

bool makeLinkLooksGood(Database& db) {
    return makeOwnTableGood(db, kLinkLooksTable, kCreate);
}

namespace {

// lookIn and lookFor read these by position, link_id being 0 and head_hash 7, so this order and
// those indexes change together.
const QString kColumns =
    QStringLiteral("link_id, path, device, inode, modified_ns, length, head_length, head_hash");

// The bytes of a column: first the blob, then its size, as SQLite asks.
QByteArrayView bytesOf(SQLite::Statement& row, int column) {
    const SQLite::Column value = row.getColumn(column);
    const auto* data = static_cast<const char*>(value.getBlob());
    // The view points into the statement's own memory and lasts only until its next step or reset,
    // hence the copy lookIn makes of the hash.
    return {data, value.getBytes()};
}

std::optional<FileLook> lookIn(SQLite::Statement& row, QByteArrayView path) {
    if (bytesOf(row, 1) != path) {
        return std::nullopt;  // taken of the file the link named before
    }
    return FileLook{.device = static_cast<quint64>(row.getColumn(2).getInt64()),
                    .inode = static_cast<quint64>(row.getColumn(3).getInt64()),
                    .modifiedNs = row.getColumn(4).getInt64(),
                    .length = row.getColumn(5).getInt64(),
                    .headLength = row.getColumn(6).getInt64(),
                    .headHash = bytesOf(row, 7).toByteArray()};
}

}  // namespace

struct LinkLooksReader::Reading {
    explicit Reading(Database& db)
        : query(db.statement(
              QStringLiteral("SELECT %1 FROM morvick_link_looks ORDER BY link_id").arg(kColumns))) {
    }
    Query query;
    bool standing = false;  // on a row not yet passed
    // Once set, the statement is not stepped again: after its last row it would first need a
    // reset.
    bool ended = false;
};

LinkLooksReader::LinkLooksReader(Database& db) {
    if (db.tableExists(kLinkLooksTable)) {
        m_reading = std::make_unique<Reading>(db);
    }
}

LinkLooksReader::~LinkLooksReader() = default;

// Merges the rows with the caller's ids. With looks kept for 2, 5 and 9, asking for 5 passes over
// 2 and returns 5; asking for 7 steps on to 9 and finds none; asking for 9 then takes the row
// already reached. A row once passed, even for a differing path, is not offered again.
std::optional<FileLook> LinkLooksReader::lookFor(qint64 linkId, QByteArrayView path) {
    if (!m_reading) {
        return std::nullopt;
    }
    return sqliteCall(QStringLiteral("Cannot read what the last pass saw of the files"), [&] {
        SQLite::Statement& row = *m_reading->query;
        // The looks of links that are gone are passed over; the pass never comes back to them.
        while (!m_reading->ended) {
            if (!m_reading->standing) {
                m_reading->standing = row.executeStep();
                m_reading->ended = !m_reading->standing;
                continue;
            }
            const qint64 id = row.getColumn(0).getInt64();
            if (id > linkId) {
                // The row stays standing for a later link to claim.
                break;
            }
            m_reading->standing = false;
            if (id == linkId) {
                return lookIn(row, path);
            }
        }
        return std::optional<FileLook>();
    });
}

std::optional<FileLook> linkLookOf(Database& db, qint64 linkId, QByteArrayView path) {
    if (!db.tableExists(kLinkLooksTable)) {
        return std::nullopt;
    }
    return sqliteCall(QStringLiteral("Cannot read what the last pass saw of a file"), [&] {
        const Query read = db.prepared(
            QStringLiteral("SELECT %1 FROM morvick_link_looks WHERE link_id = ?").arg(kColumns));
        read->bind(1, static_cast<int64_t>(linkId));
        return read->executeStep() ? lookIn(*read, path) : std::nullopt;
    });
}

void keepLinkLook(Database& db, qint64 linkId, QByteArrayView path, const FileLook& look) {
    sqliteCall(QStringLiteral("Cannot keep what the pass saw of a file"), [&] {
        const Query keep = db.prepared(QStringLiteral(
            "INSERT OR REPLACE INTO morvick_link_looks (link_id, path, device, inode, "
            "modified_ns, length, head_length, head_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // An empty view may hold a null pointer, which SQLite binds as NULL and the NOT NULL
        // fields refuse; this byte's address with length 0 binds an empty blob instead.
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
