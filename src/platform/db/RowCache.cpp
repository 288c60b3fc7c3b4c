/*
 * Copies table rows into one run of bytes, with an offset and a length for each cell, and makes a
 * QString of a cell when it is asked for. open sets the names the queries need; fill or fillWhole
 * then loads rows and marks them with a table version. cell, bytes and present take a position
 * relative to m_start and check no bounds, so holds has to be asked first. saved lays newer text
 * over the bytes, and m_reads tells for each cell which of the two counts.
 */
#include "platform/db/RowCache.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QHash>
#include <algorithm>

#include "platform/db/Database.h"
#include "platform/db/FieldIndex.h"

namespace platform::db {

namespace {

// The text is fetched before its length, because SQLite may have to convert a number to text, and
// the length wanted is that of the converted form. A NULL comes out as an empty string.
QString columnText(SQLite::Statement& query, int index) {
    SQLite::Column column = query.getColumn(index);
    const char* text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

// SQLite's rule for a declared type: text and untyped fields keep text as it is sent, numeric
// ones may turn "007" into 7.
bool keepsText(const QString& declaredType) {
    // The order of the tests decides: INT wins over everything after it, so CHARINT counts as
    // numeric. VARCHAR(20) and a field without a type keep their text, while REAL and
    // DECIMAL(10,2) match nothing and do not.
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT"))) {
        return false;
    }
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT"))) {
        return true;
    }
    return type.isEmpty() || type.contains(QLatin1String("BLOB"));
}

}  // namespace

void RowCache::open(Database& db, const QString& table, const QStringList& fields) {
    close();
    m_db = &db;
    m_table = table;
    m_fieldNames = fields;
    m_fields = static_cast<std::size_t>(fields.size());
    m_quotedTable = Database::quoted(table);
    // The fields by name, so that a field another program adds later changes nothing here.
    QStringList names;
    for (const QString& field : fields) {
        names << Database::quoted(field);
    }
    m_selected = names.join(u',');
    // close leaves the type flags and the statements alone. They belong to the former table and
    // field list, so they are forgotten here and made again when needed.
    m_keepsTextAsSent.clear();
    m_blockQuery = nullptr;
    m_wholeQuery = nullptr;
    m_rowQuery = nullptr;
}

// An empty vector means that the types have not been read, and the check of m_fields spares a
// record set without fields the query. The flags are built aside and moved in at the end, so a
// read that throws is tried again next time.
const std::vector<char>& RowCache::keepsTextAsSent() {
    if (!m_keepsTextAsSent.empty() || m_fields == 0) {
        return m_keepsTextAsSent;
    }
    std::vector<char> keeps(m_fields, 0);
    sqliteCall([&] { return QStringLiteral("Cannot read the fields of table %1").arg(m_table); },
               [&] {
                   const Query info =
                       m_db->prepared(QStringLiteral("PRAGMA table_info(%1)").arg(m_quotedTable));
                   while (info->executeStep()) {
                       const QString name = columnText(*info, 1);
                       for (qsizetype field = 0; field < m_fieldNames.size(); ++field) {
                           // Matched by name, as the table may have gained fields since the
                           // opening. A field not found keeps 0, which makes a save of it read the
                           // row back.
                           if (sameName(m_fieldNames[field], name)) {
                               keeps[static_cast<std::size_t>(field)] =
                                   keepsText(columnText(*info, 2)) ? 1 : 0;
                           }
                       }
                   }
               });
    m_keepsTextAsSent = std::move(keeps);
    return m_keepsTextAsSent;
}

// The rowid is column 0 here and in wholeQuery, so field f is column f + 1; rowQuery selects the
// fields alone and starts at 0.
sqlite3_stmt* RowCache::blockQuery() {
    if (m_blockQuery == nullptr) {
        m_blockQuery = m_db->rawStatement(
            QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ? AND ? ORDER BY rowid")
                .arg(m_selected, m_quotedTable));
    }
    return m_blockQuery;
}

sqlite3_stmt* RowCache::wholeQuery() {
    if (m_wholeQuery == nullptr) {
        m_wholeQuery = m_db->rawStatement(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                              .arg(m_selected, m_quotedTable));
    }
    return m_wholeQuery;
}

SQLite::Statement& RowCache::rowQuery() {
    if (m_rowQuery == nullptr) {
        m_rowQuery = &m_db->statement(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_selected, m_quotedTable));
    }
    return *m_rowQuery;
}

void RowCache::close() {
    m_valid = false;
    m_bytes.clear();
    m_spans.clear();
    m_reads.clear();
    m_kept.clear();
    m_present.clear();
    m_start = 0;
    m_rows = 0;
}

// The keys must not be empty, since the lowest and highest of them bound the query. For keys 3, 5,
// 9 and table rows 3, 4, 9, the query covers 3 to 9: row 3 goes to slot 0, row 4 matches no key
// and is passed over, and row 9 steps past 5 to slot 2. Slot 1 keeps its 0 in m_present, which
// marks key 5 as gone.
void RowCache::fill(std::span<const qint64> keys, qsizetype start, quint64 version) {
    const auto range = std::minmax_element(keys.begin(), keys.end());
    const qint64 low = *range.first;
    const qint64 high = *range.second;
    const std::size_t rows = keys.size();

    m_valid = false;
    m_bytes.clear();
    m_spans.assign(rows * m_fields, {0, 0});
    m_reads.assign(rows * m_fields, CellRead::Never);
    m_kept.assign(m_fields, {});
    m_present.assign(rows, 0);
    // The keys of a block rise, as the rows come, unless another program made rows out of order.
    const bool rising = std::is_sorted(keys.begin(), keys.end());
    QHash<qint64, std::size_t> rowOfKey;
    if (!rising) {
        for (std::size_t row = 0; row < rows; ++row) {
            rowOfKey.insert(keys[row], row);
        }
    }
    // SQLite's own interface: this loop runs for every row a walk reads.
    sqlite3_stmt* query = blockQuery();
    sqlite3_bind_int64(query, 1, low);
    sqlite3_bind_int64(query, 2, high);
    std::size_t row = 0;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(query)) == SQLITE_ROW) {
        const qint64 key = sqlite3_column_int64(query, 0);
        if (rising) {
            while (row < rows && keys[row] < key) {
                ++row;  // deleted since the record set read its keys
            }
            if (row == rows || keys[row] != key) {
                continue;  // appended since
            }
        } else {
            const auto found = rowOfKey.constFind(key);
            if (found == rowOfKey.constEnd()) {
                continue;
            }
            row = found.value();
        }
        copyRow(query, row);
    }
    if (result != SQLITE_DONE) {
        m_db->failStatement(query, QStringLiteral("Cannot read table %1").arg(m_table));
    }
    // The statement is kept for the next block. Until it is reset it takes no new bounds and can
    // hold its read of the database open.
    sqlite3_reset(query);
    m_start = start;
    m_rows = static_cast<qsizetype>(rows);
    m_version = version;
    m_valid = true;
}

void RowCache::fillWhole(std::vector<qint64>& keys, quint64 version) {
    m_valid = false;
    m_bytes.clear();
    m_spans.clear();
    m_present.clear();
    keys.clear();
    sqlite3_stmt* query = wholeQuery();
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(query)) == SQLITE_ROW) {
        keys.push_back(sqlite3_column_int64(query, 0));
        // The number of rows is not known beforehand, so the cells grow with each row, and m_reads
        // is sized after the loop.
        m_spans.resize(keys.size() * m_fields);
        m_present.push_back(0);
        copyRow(query, keys.size() - 1);
    }
    if (result != SQLITE_DONE) {
        m_db->failStatement(query, QStringLiteral("Cannot read table %1").arg(m_table));
    }
    sqlite3_reset(query);
    m_reads.assign(keys.size() * m_fields, CellRead::Never);
    m_kept.assign(m_fields, {});
    m_start = 0;
    m_rows = static_cast<qsizetype>(keys.size());
    m_version = version;
    m_valid = true;
}

void RowCache::copyRow(sqlite3_stmt* query, std::size_t row) {
    for (std::size_t field = 0; field < m_fields; ++field) {
        const int column = static_cast<int>(field) + 1;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
        const auto length = static_cast<quint32>(sqlite3_column_bytes(query, column));
        // The offset is the length of m_bytes before the append. Offsets are stored rather than
        // pointers, because m_bytes may move as it grows.
        m_spans[index(row, field)] = {static_cast<quint32>(m_bytes.size()), length};
        // SQLite gives a null pointer for NULL, which is kept as a text of length 0, so NULL and
        // an empty text look the same afterwards.
        m_bytes.append(text != nullptr ? text : "", length);
    }
    m_present[row] = 1;
}

// The first read decodes the bytes and notes Once, the second decodes again and keeps the text,
// and from the third on the kept text is returned. A Replaced cell is answered from the kept text
// at once, as its bytes are out of date.
QString RowCache::cell(qsizetype position, qsizetype field) {
    const std::size_t r = row(position);
    const auto f = static_cast<std::size_t>(field);
    CellRead& read = m_reads[index(r, f)];
    if (read == CellRead::Kept || read == CellRead::Replaced) {
        return m_kept[f][r];
    }
    const auto [offset, length] = m_spans[index(r, f)];
    QString text = QString::fromUtf8(m_bytes.data() + offset, static_cast<qsizetype>(length));
    if (read == CellRead::Once) {
        keptCell(r, f) = text;
        read = CellRead::Kept;
    } else {
        read = CellRead::Once;
    }
    return text;
}

std::optional<QByteArrayView> RowCache::bytes(qsizetype position, qsizetype field) const {
    const std::size_t r = row(position);
    const auto f = static_cast<std::size_t>(field);
    // A cell that is Once or Kept still matches its bytes, so only Replaced is turned away. The
    // view returned below points into m_bytes and ends with the next fill or close.
    if (m_reads[index(r, f)] == CellRead::Replaced) {
        return std::nullopt;
    }
    const auto [offset, length] = m_spans[index(r, f)];
    return QByteArrayView(m_bytes.data() + offset, static_cast<qsizetype>(length));
}

// The strings of a field are made for all rows together when its first cell is kept, so a field
// never kept costs an empty vector.
QString& RowCache::keptCell(std::size_t row, std::size_t field) {
    std::vector<QString>& kept = m_kept[field];
    if (kept.empty()) {
        kept.resize(static_cast<std::size_t>(m_rows));
    }
    return kept[row];
}

void RowCache::setCell(std::size_t row, std::size_t field, const QString& value) {
    keptCell(row, field) = value;
    m_reads[index(row, field)] = CellRead::Replaced;
}

// If the row is gone, only its mark in m_present changes. Otherwise all its fields become
// Replaced, also those the save did not write.
void RowCache::readRow(qint64 key, std::size_t row) {
    sqliteCall([&] { return QStringLiteral("Cannot read table %1").arg(m_table); },
               [&] {
                   const Query query(rowQuery());
                   query->bind(1, static_cast<int64_t>(key));
                   m_present[row] = query->executeStep() ? 1 : 0;
                   for (std::size_t field = 0; m_present[row] && field < m_fields; ++field) {
                       setCell(row, field, columnText(*query, static_cast<int>(field)));
                   }
               });
}

// A row outside the block needs nothing but the new version. "007" saved to a TEXT field can be
// kept as sent, but an INTEGER field stores 7, so one such field is enough to have the whole row
// read back. Each field listed must have a value in values.
void RowCache::saved(qsizetype position, qint64 key, const std::vector<qsizetype>& fields,
                     const std::vector<std::optional<QString>>& values, quint64 version) {
    if (position >= m_start && position < m_start + m_rows) {
        // Kept as sent where the fields keep text as it is sent; read back where they may not.
        const std::vector<char>& keeps = keepsTextAsSent();
        const bool asSent = std::all_of(fields.begin(), fields.end(), [&](qsizetype field) {
            return keeps[static_cast<std::size_t>(field)] != 0;
        });
        if (asSent) {
            for (const qsizetype field : fields) {
                const auto f = static_cast<std::size_t>(field);
                setCell(row(position), f, *values[f]);
            }
        } else {
            readRow(key, row(position));
        }
    }
    // Set last, so that a read back that throws leaves the rows at their old version.
    m_version = version;
}

}  // namespace platform::db
