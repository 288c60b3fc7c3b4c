#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <functional>

namespace platform::db {
class Database;
}

namespace store {

// What a pass saw of a link's file, kept beside the link in a table of the program's own until
// the next pass, tied to the link by its row id and checked against its path: which file it
// was, its length and last change to the nanosecond, and a hash of its first bytes.
struct FileLook {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 length = 0;
    qint64 headLength = 0;  // how many of the first bytes the hash is of
    QByteArray headHash;

    bool operator==(const FileLook&) const = default;
};

extern const QString kLinkLooksTable;

// Makes the table good inside the write transaction open, as makeOwnTableGood does.
bool makeLinkLooksGood(platform::db::Database& db);

// Hands each look kept to `look`, with its link's row id, for the links whose path is still
// the one looked at; none where there is no table.
void readLinkLooks(platform::db::Database& db,
                   const std::function<void(qint64 linkId, const FileLook& look)>& look);

// Keeps the look at the link's file, by its row id and its path as the store keeps it.
void keepLinkLook(platform::db::Database& db, qint64 linkId, QByteArrayView path,
                  const FileLook& look);

// Removes every look whose link is gone or names another file now.
void removeLooksWithoutTheirLink(platform::db::Database& db);

}  // namespace store
