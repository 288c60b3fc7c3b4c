#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/system/FileFacts.h"

namespace platform::db {
class Database;
class Query;
}  // namespace platform::db

namespace watch {

// A block of the links one pass looks at: each link's row id, path and stored length, as the
// store keeps their bytes, and what the pass found of its file. A pass reads its links in blocks,
// so that the files of one block are looked at while the next is read; nothing of them is kept
// once the pass has ended.
class LinkBlock {
public:
    // Links read at a time.
    static constexpr qsizetype kLinks = 128;

    LinkBlock();
    void append(qint64 id, QByteArrayView path, QByteArrayView storedSize);
    qsizetype size() const { return static_cast<qsizetype>(ids.size()); }
    QByteArrayView path(qsizetype link) const { return part(2 * link); }
    QByteArrayView storedSize(qsizetype link) const { return part(2 * link + 1); }

    std::vector<qint64> ids;
    // The numeric value of each stored length.
    std::vector<double> storedValues;
    // What this pass found of each link's file: empty where it could not be measured.
    std::vector<std::optional<platform::FileFacts>> facts;

private:
    QByteArrayView part(qsizetype which) const;

    // Each link's path and stored length, one after the other.
    std::string m_bytes;
    std::vector<quint32> m_ends;  // where each of them ends, two a link
};

using LinkBlocks = std::vector<std::unique_ptr<LinkBlock>>;

// Reads the links of a pass in the table's order, a block at a time, so that the files of one
// block can be looked at while the next is read, and the read can go on from another thread.
// Only the path and the stored length of each are read, by one query of its own rather than
// through a record set's rows: a walk of the record set costs three times the query's time a
// link, which at 100,000 links and more holds back the threads that look at the files.
class LinkReader {
public:
    // Every link.
    explicit LinkReader(platform::db::Database& db);
    // The links of the row ids given; an id that names no link is passed over.
    LinkReader(platform::db::Database& db, std::span<const qint64> ids);
    ~LinkReader();
    LinkReader(const LinkReader&) = delete;
    LinkReader& operator=(const LinkReader&) = delete;

    // Appends the next block of links to `blocks`; false, appending none, once every link has
    // been read. The blocks appended stay where they are when a later read fails.
    bool next(LinkBlocks& blocks);

private:
    bool nextOfEveryLink(LinkBlock& block);
    bool nextOfTheIds(LinkBlock& block);

    std::unique_ptr<platform::db::Query> m_query;
    std::vector<qint64> m_ids;  // in the table's order; none when every link is read
    std::size_t m_nextId = 0;
    bool m_everyLink = false;
    bool m_done = false;
};

}  // namespace watch
