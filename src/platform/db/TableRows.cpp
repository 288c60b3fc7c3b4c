#include "platform/db/TableRows.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QHash>
#include <algorithm>
#include <limits>

namespace platform::db {

namespace {

// The largest rowid SQLite can give, so "rowid <= ?" lets every row through. readKeys also
// compares with it to tell a reading of the whole table from one limited to the opening.
constexpr qint64 kEveryKey = std::numeric_limits<qint64>::max();

}  // namespace

void TableRows::open(Database& db, const QString& table, const QStringList& fields) {
    close();
    m_db = &db;
    m_table = table;
    m_quotedTable = Database::quoted(table);
    m_fields = fields;
    m_wanted.assign(static_cast<std::size_t>(fields.size()), 0);
    m_version = &db.changes().tableVersion(table);
    m_lastKeyAtOpen = sqliteCall(QStringLiteral("Cannot open table %1").arg(table), [&] {
        const Query last =
            db.prepared(QStringLiteral("SELECT max(rowid) FROM %1").arg(m_quotedTable));
        last->executeStep();
        return last->getColumn(0).isNull() ? std::nullopt
                                           : std::optional(last->getColumn(0).getInt64());
    });
}

void TableRows::close() {
    m_keys.clear();
    m_keysRead = false;
    m_keysWhole = false;
    m_lastKeyAtOpen.reset();
    m_appendedEarly.clear();
    m_rowsValid = false;
    m_saves.clear();
    m_readBack = nullptr;
    m_held.clear();
    m_bytes.clear();
    m_spans.clear();
    m_present.clear();
    m_start = 0;
    m_rows = 0;
}

// copyRow counts on this layout: the rowid is column 0 and the held fields follow in the order of
// m_held. With fields 0 and 3 held, column 1 is field 0 and column 2 is field 3.
QString TableRows::heldColumns() const {
    // The fields by name, so that a field another program adds later changes nothing here.
    QString columns = QStringLiteral("rowid");
    for (const qsizetype field : m_held) {
        columns += u',' + Database::quoted(m_fields[field]);
    }
    return columns;
}

// The bound is the highest key of the opening, so a row that another program appends above it
// before this first reading stays out.
const std::vector<qint64>& TableRows::keys() {
    if (!m_keysRead) {
        readKeys(m_lastKeyAtOpen);
    }
    return m_keys;
}

// Answers without reading the keys: before they are read, the record set is empty only if the
// table had no row at the opening and nothing was appended here.
bool TableRows::isEmpty() const {
    return m_keysRead ? m_keys.empty() : !m_lastKeyAtOpen && m_appendedEarly.empty();
}

void TableRows::readKeys(std::optional<qint64> lastKey) {
    // The version is taken first: a commit that lands while the keys are read moves it again.
    m_keysVersion = m_db->changes().versionOf(*m_version);
    std::vector<qint64> keys;
    keys.reserve(m_keys.size());
    // A table empty at the opening has nothing to read: its rows are those appended here.
    if (lastKey) {
        sqliteCall([&] { return QStringLiteral("Cannot read table %1").arg(m_table); },
                   [&] {
                       const Query query = m_db->prepared(
                           QStringLiteral("SELECT rowid FROM %1 WHERE rowid <= ? ORDER BY rowid")
                               .arg(m_quotedTable));
                       query->bind(1, static_cast<int64_t>(*lastKey));
                       while (query->executeStep()) {
                           keys.push_back(query->getColumn(0).getInt64());
                       }
                   });
    }
    // Rows appended here come last, in the order they came, even one that took the key of a
    // row deleted since the opening.
    for (const qint64 key : m_appendedEarly) {
        const auto found = std::lower_bound(keys.begin(), keys.end(), key);
        if (found != keys.end() && *found == key) {
            keys.erase(found);
        }
    }
    keys.insert(keys.end(), m_appendedEarly.begin(), m_appendedEarly.end());
    m_appendedEarly.clear();
    m_keysRead = true;
    m_keysWhole = lastKey == kEveryKey;
    if (keys != m_keys) {
        // The fields read stand at positions that now hold other keys.
        m_rowsValid = false;
        m_keys = std::move(keys);
    }
}

void TableRows::readKeysWithRows() {
    // One look at the table gives both, as the whole table is kept anyway.
    const quint64 version = m_db->changes().versionOf(*m_version);
    startRows(0, 0);
    std::vector<qint64> keys;
    keys.reserve(m_keys.size());
    sqliteCall([&] { return QStringLiteral("Cannot read table %1").arg(m_table); },
               [&] {
                   const Query query =
                       m_db->prepared(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                          .arg(heldColumns(), m_quotedTable));
                   while (query->executeStep()) {
                       keys.push_back(query->getColumn(0).getInt64());
                       m_spans.resize(keys.size() * static_cast<std::size_t>(m_fields.size()));
                       m_present.push_back(0);
                       copyRow(*query, keys.size() - 1);
                   }
               });
    m_keys = std::move(keys);
    m_keysVersion = version;
    m_keysRead = true;
    m_keysWhole = true;
    m_rows = static_cast<qsizetype>(m_keys.size());
    m_rowsVersion = version;
    m_rowsValid = true;
}

void TableRows::requery() {
    // Keys read up to the last one of the opening are not the table as it stands.
    if (!m_keysWhole || m_db->changes().versionOf(*m_version) != m_keysVersion) {
        m_appendedEarly.clear();
        if (keepsWholeTable()) {
            readKeysWithRows();
        } else {
            readKeys(kEveryKey);
        }
    }
}

void TableRows::requeryFrom(const std::function<std::vector<qint64>()>& walk) {
    // The version is taken first: a commit that lands during the walk moves it again.
    const quint64 version = m_db->changes().versionOf(*m_version);
    std::vector<qint64> keys = walk();
    m_appendedEarly.clear();
    m_keysVersion = version;
    m_keysRead = true;
    m_keysWhole = true;
    if (keys != m_keys) {
        m_rowsValid = false;
        m_keys = std::move(keys);
    }
}

bool TableRows::holds(qsizetype position, quint64 version) const {
    return m_rowsValid && m_rowsVersion == version && position >= m_start &&
           position < m_start + m_rows;
}

bool TableRows::present(qsizetype position, std::optional<qsizetype> field) {
    if (field && !m_wanted[static_cast<std::size_t>(*field)]) {
        m_wanted[static_cast<std::size_t>(*field)] = 1;
        if (std::find(m_held.begin(), m_held.end(), *field) == m_held.end()) {
            m_rowsValid = false;
        }
    }
    const quint64 version = m_db->changes().versionOf(*m_version);
    if (!holds(position, version)) {
        const qsizetype count = this->count();
        if (keepsWholeTable()) {
            fill(0, count, version);
        } else {
            fill(position, std::min(count, position + m_readAhead), version);
        }
    }
    return m_present[static_cast<std::size_t>(position - m_start)] != 0;
}

// Checks nothing: present must have been called for this position and field just before. With a
// block from position 200 and 5 fields, field 2 at position 203 is cell 3 * 5 + 2 = 17. A field
// that is not held gives an empty view, and the view lasts until m_bytes next changes.
QByteArrayView TableRows::bytes(qsizetype position, qsizetype field) const {
    const auto cell = static_cast<std::size_t>((position - m_start) * m_fields.size() + field);
    const auto [offset, length] = m_spans[cell];
    return {m_bytes.data() + offset, static_cast<qsizetype>(length)};
}

void TableRows::startRows(qsizetype start, std::size_t rows) {
    m_rowsValid = false;
    // This statement lists the held fields, which are chosen anew below, so it would return the
    // wrong columns for copyRow.
    m_readBack = nullptr;
    m_held.clear();
    // The whole table is kept for walks that come back, which read their fields at the first.
    for (qsizetype field = 0; field < m_fields.size(); ++field) {
        if (keepsWholeTable() || m_wanted[static_cast<std::size_t>(field)]) {
            m_held.push_back(field);
        }
    }
    m_bytes.clear();
    // There is a cell for each field, held or not, so that a cell is found by plain arithmetic.
    m_spans.assign(rows * static_cast<std::size_t>(m_fields.size()), {0, 0});
    m_present.assign(rows, 0);
    m_start = start;
    m_rows = static_cast<qsizetype>(rows);
}

// end must be greater than start. If the keys are 8, 9, 5, the query covers 5 to 9 and rows come
// as 5, 8, 9; the hash sends 5 to slot 2, 8 to slot 0 and 9 to slot 1, while a row 6 is in no slot
// and is skipped. A slot that no row reaches stays marked as not present.
void TableRows::fill(qsizetype start, qsizetype end, quint64 version) {
    const std::span<const qint64> keys(m_keys.data() + start,
                                       static_cast<std::size_t>(end - start));
    const auto range = std::minmax_element(keys.begin(), keys.end());
    const std::size_t rows = keys.size();
    startRows(start, rows);
    // The keys of a block rise, as the rows come, unless rows appended here took keys of rows
    // deleted since the opening.
    const bool rising = std::is_sorted(keys.begin(), keys.end());
    QHash<qint64, std::size_t> rowOfKey;
    if (!rising) {
        for (std::size_t row = 0; row < rows; ++row) {
            rowOfKey.insert(keys[row], row);
        }
    }
    sqliteCall(
        [&] { return QStringLiteral("Cannot read table %1").arg(m_table); },
        [&] {
            const Query query = m_db->prepared(
                QStringLiteral("SELECT %1 FROM %2 WHERE rowid BETWEEN ? AND ? ORDER BY rowid")
                    .arg(heldColumns(), m_quotedTable));
            query->bind(1, static_cast<int64_t>(*range.first));
            query->bind(2, static_cast<int64_t>(*range.second));
            std::size_t row = 0;
            while (query->executeStep()) {
                const qint64 key = query->getColumn(0).getInt64();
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
                copyRow(*query, row);
            }
        });
    // This is the version the caller took before the query, not the one after it, so a commit in
    // between is noticed at the next read.
    m_rowsVersion = version;
    m_rowsValid = true;
}

void TableRows::copyRow(SQLite::Statement& query, std::size_t row) {
    const auto fields = static_cast<std::size_t>(m_fields.size());
    int index = 1;
    for (const qsizetype field : m_held) {
        const SQLite::Column column = query.getColumn(index++);
        // The text comes before the length, since SQLite may convert a number to text and the
        // length must be that of the text. NULL is kept as an empty text.
        const char* text = column.getText();
        const auto length = static_cast<quint32>(column.getBytes());
        // A row read back after a save is appended as well: its cells then point at the new bytes,
        // and the old ones stay unused until the next block starts.
        m_spans[row * fields + static_cast<std::size_t>(field)] = {
            static_cast<quint32>(m_bytes.size()), length};
        m_bytes.append(text, length);
    }
    m_present[row] = 1;
}

// The lists are compared in order, so the same fields in another order would get a second
// statement; Recordset hands them over sorted. The places mean something only for the open table,
// which is why close clears m_saves.
SQLite::Statement& TableRows::saveStatement(bool adding, const std::vector<qsizetype>& fields) {
    // A record set saves a few sets of fields, the same ones again and again.
    const auto found = std::find_if(m_saves.begin(), m_saves.end(), [&](const Save& save) {
        return save.adding == adding && save.fields == fields;
    });
    if (found != m_saves.end()) {
        return *found->statement;
    }
    SQLite::Statement& statement = m_db->statement(saveSql(adding, fields));
    m_saves.push_back({adding, fields, &statement});
    return statement;
}

QString TableRows::saveSql(bool adding, const std::vector<qsizetype>& fields) const {
    QStringList names;
    for (const qsizetype field : fields) {
        names << Database::quoted(m_fields[field]);
    }
    if (!adding) {
        // The separator carries the placeholders: names A and B give "A = ?, B", and the text
        // after %2 closes the last one. The fields are bound first and the rowid last. There must
        // be at least one field, which Recordset::Update sees to. Both names go into one arg call,
        // so a "%1" inside a name is not replaced in turn.
        return QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
            .arg(m_quotedTable, names.join(QStringLiteral(" = ?, ")));
    }
    // SQL has no empty field list, so a record saved without any value needs this form.
    if (fields.empty()) {
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_quotedTable);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(m_quotedTable, names.join(u','),
             QStringList(names.size(), QStringLiteral("?")).join(u','));
}

// The key is asked for straight after the insert, before another one on the same connection can
// change it. While the keys are unread it goes to m_appendedEarly, so a record set that only
// appends never has to read them. The new row lies past the end of the block and is loaded when it
// is first read.
void TableRows::insert(const std::vector<qsizetype>& fields, const Values& values) {
    save(saveStatement(true, fields), fields, values, std::nullopt);
    const qint64 key = m_db->handle().getLastInsertRowid();
    (m_keysRead ? m_keys : m_appendedEarly).push_back(key);
}

bool TableRows::update(qsizetype position, const std::vector<qsizetype>& fields,
                       const Values& values) {
    return save(saveStatement(false, fields), fields, values, position);
}

// Uses m_keys directly, so the keys must have been read; Recordset::Delete reads the current row
// first. False means that the row was already gone, and the keys are then left as they are.
bool TableRows::remove(qsizetype position) {
    const qint64 key = m_keys[static_cast<std::size_t>(position)];
    const int removed = sqliteCall(
        [&] { return QStringLiteral("Cannot delete a record of %1").arg(m_table); },
        [&] {
            const Query query =
                m_db->prepared(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_quotedTable));
            query->bind(1, static_cast<int64_t>(key));
            return query->exec();
        });
    if (removed == 0) {
        return false;
    }
    m_keys.erase(m_keys.begin() + position);
    // Every position after the deleted one moves down by one, so with position 2 deleted the row
    // at 3 becomes 2, and the block no longer matches the keys.
    m_rowsValid = false;
    return true;
}

bool TableRows::save(SQLite::Statement& statement, const std::vector<qsizetype>& fields,
                     const Values& values, std::optional<qsizetype> position) {
    // Looked at first, so that no other program's commit passes for part of this save.
    const bool rowsWereCurrent =
        m_rowsValid && m_rowsVersion == m_db->changes().versionOf(*m_version);
    const quint64 rowsChangedBefore = m_version->rowsChanged;
    const auto what = [&] { return QStringLiteral("Cannot save a record of %1").arg(m_table); };
    const int changed = sqliteCall(what, [&] {
        const Query query(statement);
        int index = 1;
        for (const qsizetype field : fields) {
            query->bindNoCopy(index++, *values[static_cast<std::size_t>(field)]);
        }
        if (position) {
            query->bind(index, static_cast<int64_t>(m_keys[static_cast<std::size_t>(*position)]));
        }
        return query->exec();
    });
    if (changed == 0) {
        return false;
    }
    // When this save alone changed the table, the fields read stay, with the saved row read
    // back as the store keeps it. (RETURNING would save the read, but SQLite 3.40 gives an
    // integral value of a REAL field back as an integer, which no later read does.)
    if (rowsWereCurrent && m_version->rowsChanged == rowsChangedBefore + 1) {
        if (position && holds(*position, m_rowsVersion)) {
            sqliteCall(what, [&] {
                if (m_readBack == nullptr) {
                    m_readBack =
                        &m_db->statement(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                             .arg(heldColumns(), m_quotedTable));
                }
                const Query query(*m_readBack);
                query->bind(1, static_cast<int64_t>(m_keys[static_cast<std::size_t>(*position)]));
                const auto row = static_cast<std::size_t>(*position - m_start);
                m_present[row] = 0;
                if (query->executeStep()) {
                    copyRow(*query, row);
                }
            });
        }
        m_rowsVersion = m_db->changes().knownVersionOf(*m_version);
    }
    return true;
}

}  // namespace platform::db
