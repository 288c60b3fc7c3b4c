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

// The bytes as stored, whether or not they are valid UTF-8: the text first, then its length, as
// SQLite asks.
QByteArrayView bytesOf(const SQLite::Column& column) {
    const char* text = column.getText(nullptr);
    return {text, column.getBytes()};
}

bool stepOf(const platform::db::Query& query) {
    return platform::db::sqliteCall(QStringLiteral("Cannot read the links"),
                                    [&query] { return query->executeStep(); });
}

}  // namespace

LinkReader::LinkReader(Database& db)
    : m_query(std::make_unique<platform::db::Query>(
          db.statement(QStringLiteral("SELECT rowid, %1, %2 FROM %3 ORDER BY rowid")
                           .arg(Database::quoted(field::path), Database::quoted(field::dato),
                                Database::quoted(store::table::link))))),
      m_everyLink(true) {}

LinkReader::LinkReader(Database& db, std::span<const qint64> ids)
    : m_query(std::make_unique<platform::db::Query>(
          db.statement(QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid = ?")
                           .arg(Database::quoted(field::path), Database::quoted(field::dato),
                                Database::quoted(store::table::link))))),
      m_ids(ids.begin(), ids.end()) {
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
}

LinkReader::~LinkReader() = default;

bool LinkReader::next(LinkBlocks& blocks) {
    if (m_done) {
        return false;
    }
    auto block = std::make_unique<LinkBlock>();
    const bool more = m_everyLink ? nextOfEveryLink(*block) : nextOfTheIds(*block);
    if (!more) {
        m_done = true;
        // The query's read of the store ends with the last row.
        m_query.reset();
    }
    if (block->size() == 0) {
        return false;
    }
    blocks.push_back(std::move(block));
    return true;
}

bool LinkReader::nextOfEveryLink(LinkBlock& block) {
    const platform::db::Query& query = *m_query;
    if (!stepOf(query)) {
        return false;
    }
    // A column reads the row the query stands on, so one of each serves every row.
    const SQLite::Column id = query->getColumn(0);
    const SQLite::Column path = query->getColumn(1);
    const SQLite::Column storedSize = query->getColumn(2);
    do {
        block.append(id.getInt64(), bytesOf(path), bytesOf(storedSize));
        if (block.size() == LinkBlock::kLinks) {
            return true;
        }
    } while (stepOf(query));
    return false;
}

bool LinkReader::nextOfTheIds(LinkBlock& block) {
    const platform::db::Query& query = *m_query;
    while (m_nextId < m_ids.size() && block.size() < LinkBlock::kLinks) {
        const qint64 id = m_ids[m_nextId++];
        platform::db::sqliteCall(QStringLiteral("Cannot read the links"), [&] {
            query->bind(1, static_cast<int64_t>(id));
            if (query->executeStep()) {
                block.append(id, bytesOf(query->getColumn(0)), bytesOf(query->getColumn(1)));
            }
            query->reset();
        });
    }
    return m_nextId < m_ids.size();
}

}  // namespace watch
