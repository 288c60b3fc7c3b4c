/*
 * Reads the link table into blocks and hands each one over while later rows are still to come. A
 * later read hands over the same blocks again if the table's version has not moved. Only a read
 * that reached the last row marks the snapshot whole, so one that throws part-way is never reused.
 */
#include "watch/LinkSnapshot.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include "platform/db/Database.h"
#include "store/NumericValue.h"
#include "store/Schema.h"

namespace watch {

using platform::db::Database;

// Each part starts where the one before it ends. With texts of 2, 4 and 2 bytes the ends are 2, 6
// and 8, so the first link's path is bytes 2 to 6. The link must be below size(), as nothing here
// checks it.
QByteArrayView LinkSnapshot::Block::part(qsizetype link, qsizetype which) const {
    const auto end = static_cast<std::size_t>(3 * link + which);
    const quint32 from = end == 0 ? 0 : ends[end - 1];
    return {bytes.data() + from, static_cast<qsizetype>(ends[end] - from)};
}

LinkSnapshot::Block::Block() {
    // A block is filled to the full as a rule: it takes its room once.
    ids.reserve(kBlockLinks);
    storedValues.reserve(kBlockLinks);
    ends.reserve(3 * kBlockLinks);
}

void LinkSnapshot::Block::append(qint64 id, QByteArrayView description, QByteArrayView path,
                                 QByteArrayView storedSize) {
    ids.push_back(id);
    // This order is what part() counts on: 0, 1 and 2. An empty text still adds an end, which
    // keeps three to a link.
    for (const QByteArrayView part : {description, path, storedSize}) {
        bytes.append(part.data(), static_cast<std::size_t>(part.size()));
        ends.push_back(static_cast<quint32>(bytes.size()));
    }
    storedValues.push_back(store::numericValue(storedSize));
}

void LinkSnapshot::read(Database& db, const std::function<void(Block&)>& ready) {
    // Taken before the rows are read, so a change that lands during the read is not recorded as
    // already seen.
    const quint64 version = db.versionOf(db.tableVersion(store::table::link));
    if (m_whole && version == m_version) {
        for (const std::unique_ptr<Block>& block : m_blocks) {
            ready(*block);
        }
        return;
    }
    m_whole = false;
    m_blocks.clear();
    const platform::db::Query query = db.prepared(
        QStringLiteral("SELECT rowid, %1, %2, %3 FROM %4 ORDER BY rowid")
            .arg(Database::quoted(store::field::Desc), Database::quoted(store::field::path),
                 Database::quoted(store::field::dato), Database::quoted(store::table::link)));
    const auto step = [&query] {
        return platform::db::sqliteCall(QStringLiteral("Cannot read the links"),
                                        [&query] { return query->executeStep(); });
    };
    if (step()) {
        // A column reads the row the query stands on, so one of each serves every row. The
        // bytes as stored, whether or not they are valid UTF-8: the text first, then its
        // length, as SQLite asks.
        const SQLite::Column id = query->getColumn(0);
        const SQLite::Column description = query->getColumn(1);
        const SQLite::Column path = query->getColumn(2);
        const SQLite::Column storedSize = query->getColumn(3);
        const auto bytes = [](const SQLite::Column& column) {
            const char* text = column.getText(nullptr);
            return QByteArrayView(text, column.getBytes());
        };
        do {
            // A full block goes out only when another row arrives, and the last one after the
            // loop: 300 rows give 128, 128 and 44. An empty table hands over nothing.
            if (m_blocks.empty() || m_blocks.back()->size() == kBlockLinks) {
                if (!m_blocks.empty()) {
                    ready(*m_blocks.back());
                }
                // Held by pointer, so a block already handed over keeps its address as the vector
                // grows.
                m_blocks.push_back(std::make_unique<Block>());
            }
            // The views point into SQLite's row, so they are copied before the next step
            // invalidates them.
            m_blocks.back()->append(id.getInt64(), bytes(description), bytes(path),
                                    bytes(storedSize));
        } while (step());
        ready(*m_blocks.back());
    }
    m_version = version;
    m_whole = true;
}

}  // namespace watch
