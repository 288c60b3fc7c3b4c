/*
 * Reads links from the store's table by a prepared query and packs them into blocks that a
 * callback gets one at a time. Both readers run their query row by row and pass the row's bytes to
 * a filler, which copies them into the last block and opens a new one when that is full. The copy
 * has to be made before the query steps on or is reset, as the column's text lives no longer than
 * that. The caller's vector owns the blocks, so a block already handed on keeps its address while
 * the vector grows.
 */
#include "watch/LinkBlock.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "platform/db/Database.h"
#include "store/NumericValue.h"
#include "store/Schema.h"

namespace watch {

using platform::db::Database;
namespace field = store::field;

LinkBlock::LinkBlock() {
    // A block is filled to the full as a rule: it takes its room once.
    ids.reserve(kLinks);
    storedValues.reserve(kLinks);
    m_ends.reserve(2 * kLinks);
}

// A part begins where the one before it ends. With "/a" and "10", then "/bc", stored, the ends are
// 2, 4 and 7, so part 2 (the second link's path) starts at byte 4 and is 3 long. The view points
// into the block's bytes and holds only until the next append.
QByteArrayView LinkBlock::part(qsizetype which) const {
    const auto end = static_cast<std::size_t>(which);
    const quint32 from = end == 0 ? 0 : m_ends[end - 1];
    return {m_bytes.data() + from, static_cast<qsizetype>(m_ends[end] - from)};
}

void LinkBlock::append(qint64 id, QByteArrayView path, QByteArrayView storedSize) {
    ids.push_back(id);
    for (const QByteArrayView part : {path, storedSize}) {
        m_bytes.append(part.data(), static_cast<std::size_t>(part.size()));
        m_ends.push_back(static_cast<quint32>(m_bytes.size()));
    }
    storedValues.push_back(store::numericValue(storedSize));
}

namespace {

// Blocks as the links come, each handed on once it is full, the last once all are in.
class BlockFiller {
public:
    BlockFiller(LinkBlocks& blocks, const std::function<void(LinkBlock&)>& ready)
        : m_blocks(blocks), m_ready(ready) {}

    // A full block is handed on when the next link comes, not when its last one goes in: of 300
    // links the first block goes out at link 129, the second at link 257, and the last 44 links
    // with finish. The vector is expected to come in empty, as a last block already there would be
    // filled further.
    void append(qint64 id, QByteArrayView path, QByteArrayView storedSize) {
        if (m_blocks.empty() || m_blocks.back()->size() == LinkBlock::kLinks) {
            if (!m_blocks.empty()) {
                m_ready(*m_blocks.back());
            }
            m_blocks.push_back(std::make_unique<LinkBlock>());
        }
        m_blocks.back()->append(id, path, storedSize);
    }
    void finish() {
        if (!m_blocks.empty()) {
            m_ready(*m_blocks.back());
        }
    }

private:
    LinkBlocks& m_blocks;
    const std::function<void(LinkBlock&)>& m_ready;
};

// The bytes as stored, whether or not they are valid UTF-8: the text first, then its length, as
// SQLite asks.
QByteArrayView bytesOf(const SQLite::Column& column) {
    // A NULL column gives a null pointer and length 0, thus an empty view.
    const char* text = column.getText(nullptr);
    return {text, column.getBytes()};
}

}  // namespace

void readEveryLink(Database& db, LinkBlocks& read, const std::function<void(LinkBlock&)>& ready) {
    const platform::db::Query query =
        db.prepared(QStringLiteral("SELECT rowid, %1, %2 FROM %3 ORDER BY rowid")
                        .arg(Database::quoted(field::path), Database::quoted(field::dato),
                             Database::quoted(store::table::link)));
    const auto step = [&query] {
        return platform::db::sqliteCall(QStringLiteral("Cannot read the links"),
                                        [&query] { return query->executeStep(); });
    };
    BlockFiller blocks(read, ready);
    // Columns can be taken only from a row, so they are made after the first step; an empty table
    // makes none and hands on no block.
    if (step()) {
        // A column reads the row the query stands on, so one of each serves every row.
        const SQLite::Column id = query->getColumn(0);
        const SQLite::Column path = query->getColumn(1);
        const SQLite::Column storedSize = query->getColumn(2);
        do {
            blocks.append(id.getInt64(), bytesOf(path), bytesOf(storedSize));
        } while (step());
    }
    blocks.finish();
}

void readLinks(Database& db, std::span<const qint64> ids, LinkBlocks& read,
               const std::function<void(LinkBlock&)>& ready) {
    // Sorting gives the table's order, and dropping repeats keeps a link from being read twice: 9,
    // 3, 9 becomes 3, 9.
    std::vector<qint64> ordered(ids.begin(), ids.end());
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    const platform::db::Query query =
        db.prepared(QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid = ?")
                        .arg(Database::quoted(field::path), Database::quoted(field::dato),
                             Database::quoted(store::table::link)));
    BlockFiller blocks(read, ready);
    for (const qint64 id : ordered) {
        platform::db::sqliteCall(QStringLiteral("Cannot read the links"), [&] {
            query->bind(1, static_cast<int64_t>(id));
            if (query->executeStep()) {
                blocks.append(id, bytesOf(query->getColumn(0)), bytesOf(query->getColumn(1)));
            }
            // SQLite takes a new binding only once the statement is reset, also after an id that
            // found no row.
            query->reset();
        });
    }
    blocks.finish();
}

}  // namespace watch
