#include "platform/db/Recordset.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>

#include "platform/Error.h"

namespace platform::db {

namespace {

// Rows read ahead by one query: a walk costs one query per block instead of one per move.
constexpr qsizetype kDefaultReadAhead = 1024;

QString columnText(SQLite::Statement& query, int index) {
    SQLite::Column column = query.getColumn(index);
    const char* text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

[[noreturn]] void noCurrentRecord() {
    throw Error(QStringLiteral("No current record."));
}

[[noreturn]] void recordDeleted() {
    throw Error(QStringLiteral("Record is deleted."));
}

// SQLite's rule for a declared column type: text and untyped columns keep text as it is sent,
// numeric ones may turn "007" into 7.
bool storesTextAsGiven(const QString& declaredType) {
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

Recordset::Recordset(Database& db, QString table)
    : m_db(db), m_table(std::move(table)), m_readAhead(kDefaultReadAhead) {}

void Recordset::setReadAhead(qsizetype rows) {
    m_readAhead = rows;
}

void Recordset::forgetWhatOthersChanged() {
    // Inside a write transaction no other program can have written.
    if (m_blockValid && !m_db.inTransaction() && m_db.dataVersion() != m_blockDataVersion) {
        m_blockValid = false;
    }
}

void Recordset::open() {
    close();
    m_namesSeen.fill({});
    const QString what = QStringLiteral("Cannot open table %1").arg(m_table);
    m_columns = m_db.columnNames(m_table);
    const QString table = Database::quoted(m_table);
    m_storesTextAsGiven.assign(static_cast<std::size_t>(m_columns.size()), 0);
    sqliteCall(what, [&] {
        const Query info = m_db.prepared(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (info->executeStep()) {
            const auto column = static_cast<std::size_t>(info->getColumn(0).getInt());
            if (column < m_storesTextAsGiven.size()) {
                m_storesTextAsGiven[column] = storesTextAsGiven(columnText(*info, 2)) ? 1 : 0;
            }
        }
    });
    m_blockQuery = m_db.rawStatement(
        QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid BETWEEN ? AND ? ORDER BY rowid")
            .arg(table));
    m_rowQuery = &m_db.statement(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(table));
    sqliteCall(what, [&] {
        const Query keys =
            m_db.prepared(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(table));
        while (keys->executeStep()) {
            m_keys.push_back(keys->getColumn(0).getInt64());
        }
    });
    m_version = &m_db.tableVersion(m_table);
    m_pendingValues.assign(static_cast<std::size_t>(m_columns.size()), std::nullopt);
    m_open = true;
    if (!m_keys.empty()) {
        m_position = 0;
        repositioned();
    }
}

void Recordset::close() {
    m_open = false;
    m_columns.clear();
    m_keys.clear();
    m_position = -1;
    m_currentDeleted = false;
    m_pending = Pending::None;
    m_pendingValues.clear();
    m_pendingColumns.clear();
    m_writes.clear();
    m_blockBytes.clear();
    m_blockSpans.clear();
    m_blockReads.clear();
    m_blockKept.clear();
    m_blockPresent.clear();
    m_blockValid = false;
}

void Recordset::requireOpen() const {
    if (!m_open) {
        throw Error(QStringLiteral("The record set on table %1 is not open.").arg(m_table));
    }
}

void Recordset::validate() {
    if (onValidate) {
        onValidate();
    }
}

void Recordset::repositioned() {
    if (onReposition) {
        onReposition();
    }
}

void Recordset::moveTo(qsizetype position) {
    validate();
    CancelUpdate();
    m_position = position;
    m_currentDeleted = false;
    repositioned();
}

void Recordset::MoveFirst() {
    requireOpen();
    forgetWhatOthersChanged();
    if (m_keys.empty()) {
        noCurrentRecord();
    }
    moveTo(0);
}

void Recordset::MoveLast() {
    requireOpen();
    forgetWhatOthersChanged();
    if (m_keys.empty()) {
        noCurrentRecord();
    }
    moveTo(static_cast<qsizetype>(m_keys.size()) - 1);
}

void Recordset::MoveNext() {
    requireOpen();
    const auto count = static_cast<qsizetype>(m_keys.size());
    // After a delete the record that followed the deleted one already sits at this position.
    const qsizetype next = m_currentDeleted ? m_position : m_position + 1;
    if (count == 0 || m_position >= count || next < 0) {
        noCurrentRecord();
    }
    if (next >= count) {
        validate();
        CancelUpdate();
        m_position = count;
        m_currentDeleted = false;
        return;
    }
    moveTo(next);
}

qsizetype Recordset::RecordCount() const {
    requireOpen();
    return static_cast<qsizetype>(m_keys.size());
}

bool Recordset::hasCurrent() const {
    return !m_currentDeleted && m_position >= 0 &&
           m_position < static_cast<qsizetype>(m_keys.size());
}

qsizetype Recordset::AbsolutePosition() const {
    requireOpen();
    if (!hasCurrent()) {
        noCurrentRecord();
    }
    return m_position;
}

void Recordset::setAbsolutePosition(qsizetype position) {
    requireOpen();
    forgetWhatOthersChanged();
    if (position < 0 || position >= static_cast<qsizetype>(m_keys.size())) {
        throw Error(QStringLiteral("Invalid position %1 in a record set of %2 records.")
                        .arg(position)
                        .arg(m_keys.size()));
    }
    moveTo(position);
}

qsizetype Recordset::columnIndex(const QString& name) const {
    // Field names are nearly always literals of the program, whose text never moves: those
    // are remembered by where their text stands, and found again without comparing it.
    const bool literal = !name.data_ptr().isMutable() && !name.isEmpty();
    if (literal) {
        for (const NameSeen& seen : m_namesSeen) {
            if (seen.text == name.constData() && seen.size == name.size()) {
                return seen.column;
            }
        }
    }
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QString& column = m_columns[i];
        if (column.size() == name.size() &&
            std::equal(column.cbegin(), column.cend(), name.cbegin())) {
            if (literal) {
                m_namesSeen[m_nextNameSeen++ % m_namesSeen.size()] = {name.constData(), name.size(),
                                                                      i};
            }
            return i;
        }
    }
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    throw Error(QStringLiteral("Table %1 has no field %2.").arg(m_table, name));
}

void Recordset::loadBlockAround(qsizetype position) const {
    const auto count = static_cast<qsizetype>(m_keys.size());
    const bool whole = m_readAhead == kWholeTable;
    const qsizetype start = whole ? 0 : position;
    const qsizetype end = whole ? count : std::min(count, position + m_readAhead);
    const auto first = m_keys.begin() + start;
    const auto last = m_keys.begin() + end;
    const auto range = std::minmax_element(first, last);
    const qint64 low = *range.first;
    const qint64 high = *range.second;
    const auto columns = static_cast<std::size_t>(m_columns.size());
    const auto rows = static_cast<std::size_t>(end - start);

    m_blockValid = false;
    m_blockBytes.clear();
    m_blockSpans.assign(rows * columns, {0, 0});
    m_blockReads.assign(rows * columns, CellRead::Never);
    m_blockKept.assign(columns, {});
    m_blockPresent.assign(rows, 0);
    // The keys of a block rise, as the rows come, unless another program made rows out of order.
    const bool rising = std::is_sorted(first, last);
    QHash<qint64, std::size_t> rowOfKey;
    if (!rising) {
        for (std::size_t row = 0; row < rows; ++row) {
            rowOfKey.insert(first[static_cast<std::ptrdiff_t>(row)], row);
        }
    }
    // SQLite's own interface: this loop runs for every row a walk reads.
    sqlite3_stmt* query = m_blockQuery;
    sqlite3_bind_int64(query, 1, low);
    sqlite3_bind_int64(query, 2, high);
    std::size_t row = 0;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(query)) == SQLITE_ROW) {
        const qint64 key = sqlite3_column_int64(query, 0);
        if (rising) {
            while (row < rows && first[static_cast<std::ptrdiff_t>(row)] < key) {
                ++row;  // deleted since this record set opened
            }
            if (row == rows || first[static_cast<std::ptrdiff_t>(row)] != key) {
                continue;  // appended by another record set
            }
        } else {
            const auto found = rowOfKey.constFind(key);
            if (found == rowOfKey.constEnd()) {
                continue;
            }
            row = found.value();
        }
        for (std::size_t c = 0; c < columns; ++c) {
            const int index = static_cast<int>(c) + 1;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, index));
            const auto length = static_cast<quint32>(sqlite3_column_bytes(query, index));
            m_blockSpans[row * columns + c] = {static_cast<quint32>(m_blockBytes.size()), length};
            m_blockBytes.append(text != nullptr ? text : "", length);
        }
        m_blockPresent[row] = 1;
    }
    if (result != SQLITE_DONE) {
        const Error failure = m_db.lastError(QStringLiteral("Cannot read table %1").arg(m_table));
        sqlite3_reset(query);
        throw failure;
    }
    sqlite3_reset(query);
    m_blockStart = start;
    m_blockRows = static_cast<qsizetype>(rows);
    m_blockVersion = m_version->value;
    m_blockDataVersion = m_db.dataVersion();
    m_blockValid = true;
}

void Recordset::readRowInto(qint64 key, qsizetype blockRow) const {
    const auto columns = static_cast<std::size_t>(m_columns.size());
    const auto row = static_cast<std::size_t>(blockRow);
    sqliteCall(QStringLiteral("Cannot read table %1").arg(m_table), [&] {
        const Query query(*m_rowQuery);
        query->bind(1, static_cast<int64_t>(key));
        m_blockPresent[row] = query->executeStep() ? 1 : 0;
        for (std::size_t c = 0; m_blockPresent[row] && c < columns; ++c) {
            setCell(row, c, columnText(*query, static_cast<int>(c)));
        }
    });
}

std::size_t Recordset::currentRow() const {
    requireOpen();
    if (!hasCurrent()) {
        noCurrentRecord();
    }
    const bool inBlock = m_blockValid && m_blockVersion == m_version->value &&
                         m_position >= m_blockStart && m_position < m_blockStart + m_blockRows;
    if (!inBlock) {
        loadBlockAround(m_position);
    }
    const auto row = static_cast<std::size_t>(m_position - m_blockStart);
    if (!m_blockPresent[row]) {
        recordDeleted();
    }
    return row;
}

QString Recordset::cell(std::size_t row, std::size_t column) const {
    const std::size_t index = row * static_cast<std::size_t>(m_columns.size()) + column;
    CellRead& read = m_blockReads[index];
    if (read == CellRead::Kept) {
        return m_blockKept[column][row];
    }
    const auto [offset, length] = m_blockSpans[index];
    QString text = QString::fromUtf8(m_blockBytes.data() + offset, static_cast<qsizetype>(length));
    if (read == CellRead::Once) {
        keptCell(row, column) = text;
        read = CellRead::Kept;
    } else {
        read = CellRead::Once;
    }
    return text;
}

QString& Recordset::keptCell(std::size_t row, std::size_t column) const {
    std::vector<QString>& kept = m_blockKept[column];
    if (kept.empty()) {
        kept.resize(static_cast<std::size_t>(m_blockRows));
    }
    return kept[row];
}

void Recordset::setCell(std::size_t row, std::size_t column, const QString& value) const {
    keptCell(row, column) = value;
    m_blockReads[row * static_cast<std::size_t>(m_columns.size()) + column] = CellRead::Kept;
}

QString Recordset::field(const QString& name) const {
    requireOpen();
    const auto column = static_cast<std::size_t>(columnIndex(name));
    if (m_pending != Pending::None && m_pendingValues[column]) {
        return *m_pendingValues[column];
    }
    if (m_pending == Pending::Adding) {
        return QString();
    }
    return cell(currentRow(), column);
}

void Recordset::setField(const QString& name, const QString& value) {
    requireOpen();
    const auto column = static_cast<std::size_t>(columnIndex(name));
    if (m_pending == Pending::None) {
        throw Error(
            QStringLiteral("A field of table %1 was written without AddNew or Edit.").arg(m_table));
    }
    if (!m_pendingValues[column]) {
        m_pendingColumns.insert(std::upper_bound(m_pendingColumns.begin(), m_pendingColumns.end(),
                                                 static_cast<qsizetype>(column)),
                                static_cast<qsizetype>(column));
    }
    m_pendingValues[column] = value;
}

void Recordset::AddNew() {
    requireOpen();
    m_pending = Pending::Adding;
    clearPending();
}

void Recordset::Edit() {
    currentRow();
    m_pending = Pending::Editing;
    clearPending();
}

void Recordset::clearPending() {
    for (const qsizetype column : m_pendingColumns) {
        m_pendingValues[static_cast<std::size_t>(column)].reset();
    }
    m_pendingColumns.clear();
}

SQLite::Statement& Recordset::writeStatement(bool adding, const std::vector<qsizetype>& columns) {
    QByteArray signature(m_columns.size() + 1, '-');
    signature[0] = adding ? '+' : '=';
    for (const qsizetype column : columns) {
        signature[column + 1] = 'x';
    }
    if (SQLite::Statement* known = m_writes.value(signature)) {
        return *known;
    }
    const QString table = Database::quoted(m_table);
    QStringList names;
    for (const qsizetype column : columns) {
        names << Database::quoted(m_columns[column]);
    }
    QString sql;
    if (adding) {
        sql = columns.empty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, names.join(u','),
                                         QStringList(names.size(), QStringLiteral("?")).join(u','));
    } else {
        sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                  .arg(table, names.join(QStringLiteral(" = ?, ")));
    }
    SQLite::Statement& statement = m_db.statement(sql);
    m_writes.insert(signature, &statement);
    return statement;
}

void Recordset::bindPending(SQLite::Statement& statement, const std::vector<qsizetype>& columns,
                            std::vector<std::string>& texts) const {
    texts.clear();
    texts.reserve(columns.size());
    int index = 1;
    for (const qsizetype column : columns) {
        texts.push_back(m_pendingValues[static_cast<std::size_t>(column)]->toStdString());
        statement.bindNoCopy(index++, texts.back());
    }
}

void Recordset::Update() {
    requireOpen();
    if (m_pending == Pending::None) {
        throw Error(QStringLiteral("Update without AddNew or Edit on table %1.").arg(m_table));
    }
    validate();

    const std::vector<qsizetype>& columns = m_pendingColumns;
    const bool blockWasCurrent = m_blockValid && m_blockVersion == m_version->value;
    const bool adding = m_pending == Pending::Adding;
    if (!adding && columns.empty()) {
        currentRow();  // nothing to write, but the record must still be there
    } else {
        const qint64 editedKey = adding ? 0 : m_keys[static_cast<std::size_t>(m_position)];
        SQLite::Statement& statement = writeStatement(adding, columns);
        // The texts are bound where they are, so they outlive the statement's use of them.
        std::vector<std::string> texts;
        const int changed =
            sqliteCall(QStringLiteral("Cannot save a record of %1").arg(m_table), [&] {
                const Query write(statement);
                bindPending(statement, columns, texts);
                if (!adding) {
                    write->bind(static_cast<int>(columns.size()) + 1,
                                static_cast<int64_t>(editedKey));
                }
                return write->exec();
            });
        if (adding) {
            m_keys.push_back(m_db.handle().getLastInsertRowid());
        } else if (changed == 0) {
            recordDeleted();
        }
        const quint64 version = m_db.noteWritten(*m_version);
        if (blockWasCurrent) {
            // An append leaves the rows already read as they were; an edited row is kept as
            // sent where its columns store text as given, and read back where they may not.
            const qsizetype row = m_position - m_blockStart;
            if (!adding && row >= 0 && row < m_blockRows) {
                const bool asSent = std::all_of(columns.begin(), columns.end(), [&](qsizetype c) {
                    return m_storesTextAsGiven[static_cast<std::size_t>(c)] != 0;
                });
                if (asSent) {
                    for (const qsizetype column : columns) {
                        setCell(static_cast<std::size_t>(row), static_cast<std::size_t>(column),
                                *m_pendingValues[static_cast<std::size_t>(column)]);
                    }
                } else {
                    readRowInto(editedKey, row);
                }
            }
            m_blockVersion = version;
        }
    }
    m_pending = Pending::None;
    clearPending();
}

void Recordset::CancelUpdate() {
    m_pending = Pending::None;
    clearPending();
}

void Recordset::Delete() {
    currentRow();
    m_pending = Pending::None;
    clearPending();
    validate();
    const qint64 key = m_keys[static_cast<std::size_t>(m_position)];
    const int changed =
        sqliteCall(QStringLiteral("Cannot delete a record of %1").arg(m_table), [&] {
            const Query remove = m_db.prepared(
                QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::quoted(m_table)));
            remove->bind(1, static_cast<int64_t>(key));
            return remove->exec();
        });
    if (changed == 0) {
        recordDeleted();
    }
    m_db.noteWritten(*m_version);
    m_keys.erase(m_keys.begin() + m_position);
    m_currentDeleted = true;
    m_blockValid = false;
}

}  // namespace platform::db
