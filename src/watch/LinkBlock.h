#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/system/FileFacts.h"

namespace platform::db {
class Database;
}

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

// Reads every link, in the table's order, into blocks appended to `blocks`, and hands each to
// `ready` as soon as it is read; the blocks handed on stay where they are when a later read
// fails. Only the path and the stored length of each are read, by one query of its own rather
// than through a record set's rows: a walk of the record set costs three times the query's time
// a link, which at 100,000 links and more holds back the threads that look at the files.
void readEveryLink(platform::db::Database& db, LinkBlocks& blocks,
                   const std::function<void(LinkBlock&)>& ready);

// The same for the links of the row ids given, taken in the table's order; an id that names no
// link is passed over.
void readLinks(platform::db::Database& db, std::span<const qint64> ids, LinkBlocks& blocks,
               const std::function<void(LinkBlock&)>& ready);

}  // namespace watch
