#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <memory>
#include <optional>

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

// The looks kept, read as a pass walks its links in the order of their row ids: one statement
// stepped along with the walk, so that nothing of them is held but the look at hand.
class LinkLooksReader {
public:
    // Reads nothing where there is no table.
    explicit LinkLooksReader(platform::db::Database& db);
    ~LinkLooksReader();
    LinkLooksReader(const LinkLooksReader&) = delete;
    LinkLooksReader& operator=(const LinkLooksReader&) = delete;

    // The look kept for the link, where it was taken of the path it names now; each link comes
    // after those of lower row ids.
    std::optional<FileLook> lookFor(qint64 linkId, QByteArrayView path);

private:
    struct Reading;
    std::unique_ptr<Reading> m_reading;
};

// The look kept for one link, where it was taken of the path it names now.
std::optional<FileLook> linkLookOf(platform::db::Database& db, qint64 linkId, QByteArrayView path);

// Keeps the look at the link's file, by its row id and its path as the store keeps it.
void keepLinkLook(platform::db::Database& db, qint64 linkId, QByteArrayView path,
                  const FileLook& look);

// Removes every look whose link is gone or names another file now.
void removeLooksWithoutTheirLink(platform::db::Database& db);

}  // namespace store
