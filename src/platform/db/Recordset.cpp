#include "platform/db/Recordset.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "platform/Error.h"
#include "platform/db/Database.h"

namespace platform::db {

namespace {

// Rows read ahead by one query: a walk costs one query per block instead of one per move.
constexpr qsizetype kReadAhead = 256;

QString columnText(SQLite::Statement& query, int index) {
    SQLite::Column column = query.getColumn(index);
    const char* text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

[[noreturn]] void noCurrentRecord() {
    throw Error(QStringLiteral("No current record."));
}

}  // namespace

Recordset::Recordset(Database& db, QString table) : m_db(db), m_table(std::move(table)) {}

void Recordset::open() {
    close();
    const QString what = QStringLiteral("Cannot open table %1").arg(m_table);
    m_columns = m_db.columnNames(m_table);
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        m_columnByName.insert(m_columns[i], i);
        m_columnByName.insert(m_columns[i].toCaseFolded(), i);
    }
    sqliteCall(what, [&] {
        const Query held = m_db.prepared(
            QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(Database::quoted(m_table)));
        SQLite::Statement& query = *held;
        while (query.executeStep()) {
            m_keys.push_back(query.getColumn(0).getInt64());
        }
    });
    m_open = true;
    if (!m_keys.empty()) {
        m_position = 0;
        repositioned();
    }
}

void Recordset::close() {
    m_open = false;
    m_columns.clear();
    m_columnByName.clear();
    m_keys.clear();
    m_position = -1;
    m_currentDeleted = false;
    m_pending = Pending::None;
    m_pendingValues.clear();
    m_block.clear();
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
    m_position = position;
    m_currentDeleted = false;
    repositioned();
}

void Recordset::MoveFirst() {
    requireOpen();
    if (m_keys.empty()) {
        noCurrentRecord();
    }
    moveTo(0);
}

void Recordset::MoveLast() {
    requireOpen();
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

qsizetype Recordset::AbsolutePosition() const {
    requireOpen();
    if (m_currentDeleted || m_position < 0 || m_position >= static_cast<qsizetype>(m_keys.size())) {
        noCurrentRecord();
    }
    return m_position;
}

void Recordset::setAbsolutePosition(qsizetype position) {
    requireOpen();
    if (position < 0 || position >= static_cast<qsizetype>(m_keys.size())) {
        throw Error(QStringLiteral("Invalid position %1 in a record set of %2 records.")
                        .arg(position)
                        .arg(m_keys.size()));
    }
    moveTo(position);
}

qsizetype Recordset::columnIndex(const QString& name) const {
    // Names as the table spells them are found without folding their case first.
    auto found = m_columnByName.constFind(name);
    if (found == m_columnByName.constEnd()) {
        found = m_columnByName.constFind(name.toCaseFolded());
    }
    if (found == m_columnByName.constEnd()) {
        throw Error(QStringLiteral("Table %1 has no field %2.").arg(m_table, name));
    }
    return found.value();
}

void Recordset::loadBlockAround(qsizetype position) const {
    const auto count = static_cast<qsizetype>(m_keys.size());
    const qsizetype end = std::min(count, position + kReadAhead);
    const auto first = m_keys.begin() + position;
    const auto last = m_keys.begin() + end;
    const auto range = std::minmax_element(first, last);
    const qint64 low = *range.first;
    const qint64 high = *range.second;

    QHash<qint64, QStringList> rows;
    sqliteCall(QStringLiteral("Cannot read table %1").arg(m_table), [&] {
        const Query held =
            m_db.prepared(QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid BETWEEN ? AND ?")
                              .arg(Database::quoted(m_table)));
        SQLite::Statement& query = *held;
        query.bind(1, static_cast<int64_t>(low));
        query.bind(2, static_cast<int64_t>(high));
        const int columns = query.getColumnCount();
        while (query.executeStep()) {
            QStringList values;
            values.reserve(columns - 1);
            for (int c = 1; c < columns; ++c) {
                values << columnText(query, c);
            }
            rows.emplace(query.getColumn(0).getInt64(), std::move(values));
        }
    });

    m_block.clear();
    m_block.reserve(static_cast<std::size_t>(end - position));
    for (auto key = first; key != last; ++key) {
        const auto found = rows.find(*key);
        if (found == rows.end()) {
            m_block.emplace_back(std::nullopt);
        } else {
            m_block.emplace_back(std::move(found.value()));
        }
    }
    m_blockStart = position;
    m_blockGeneration = m_db.tableGeneration(m_table);
    m_blockValid = true;
}

std::optional<QStringList> Recordset::readRow(qint64 key) const {
    return sqliteCall(QStringLiteral("Cannot read table %1").arg(m_table), [&] {
        const Query held = m_db.prepared(
            QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(Database::quoted(m_table)));
        SQLite::Statement& query = *held;
        query.bind(1, static_cast<int64_t>(key));
        if (!query.executeStep()) {
            return std::optional<QStringList>();
        }
        QStringList values;
        for (int c = 0; c < query.getColumnCount(); ++c) {
            values << columnText(query, c);
        }
        return std::optional<QStringList>(std::move(values));
    });
}

const QStringList& Recordset::currentRow() const {
    requireOpen();
    if (m_currentDeleted || m_position < 0 || m_position >= static_cast<qsizetype>(m_keys.size())) {
        noCurrentRecord();
    }
    const bool inBlock = m_blockValid && m_blockGeneration == m_db.tableGeneration(m_table) &&
                         m_position >= m_blockStart &&
                         m_position < m_blockStart + static_cast<qsizetype>(m_block.size());
    if (!inBlock) {
        loadBlockAround(m_position);
    }
    const auto& row = m_block[static_cast<std::size_t>(m_position - m_blockStart)];
    if (!row) {
        throw Error(QStringLiteral("Record is deleted."));
    }
    return *row;
}

QString Recordset::field(const QString& name) const {
    requireOpen();
    const qsizetype column = columnIndex(name);
    if (m_pending == Pending::Adding) {
        return m_pendingValues.value(column);
    }
    if (m_pending == Pending::Editing) {
        const auto edited = m_pendingValues.constFind(column);
        if (edited != m_pendingValues.constEnd()) {
            return edited.value();
        }
    }
    return currentRow().value(column);
}

void Recordset::setField(const QString& name, const QString& value) {
    requireOpen();
    const qsizetype column = columnIndex(name);
    if (m_pending == Pending::None) {
        throw Error(
            QStringLiteral("A field of table %1 was written without AddNew or Edit.").arg(m_table));
    }
    m_pendingValues.insert(column, value);
}

void Recordset::AddNew() {
    requireOpen();
    m_pending = Pending::Adding;
    m_pendingValues.clear();
}

void Recordset::Edit() {
    currentRow();
    m_pending = Pending::Editing;
    m_pendingValues.clear();
}

void Recordset::Update() {
    requireOpen();
    if (m_pending == Pending::None) {
        throw Error(QStringLiteral("Update without AddNew or Edit on table %1.").arg(m_table));
    }
    validate();

    QList<qsizetype> columns = m_pendingValues.keys();
    std::sort(columns.begin(), columns.end());
    const QString table = Database::quoted(m_table);
    const quint64 generationBefore = m_db.tableGeneration(m_table);
    const bool blockWasCurrent = m_blockValid && m_blockGeneration == generationBefore;

    if (m_pending == Pending::Adding) {
        QStringList names;
        QStringList marks;
        for (const qsizetype column : columns) {
            names << Database::quoted(m_columns[column]);
            marks << QStringLiteral("?");
        }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, names.join(u','), marks.join(u','));
        const qint64 key =
            sqliteCall(QStringLiteral("Cannot add a record to %1").arg(m_table), [&] {
                const Query held = m_db.prepared(sql);
                SQLite::Statement& insert = *held;
                int index = 1;
                for (const qsizetype column : columns) {
                    insert.bind(index++, m_pendingValues.value(column).toStdString());
                }
                insert.exec();
                return static_cast<qint64>(m_db.handle().getLastInsertRowid());
            });
        m_keys.push_back(key);
        const quint64 generation = m_db.noteTableWritten(m_table);
        if (blockWasCurrent) {
            // Appending leaves the rows already read as they were.
            m_blockGeneration = generation;
        }
    } else {
        const qint64 key = m_keys[static_cast<std::size_t>(m_position)];
        if (!columns.isEmpty()) {
            QStringList assignments;
            for (const qsizetype column : columns) {
                assignments << Database::quoted(m_columns[column]) + QStringLiteral(" = ?");
            }
            const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                    .arg(table, assignments.join(u','));
            const int changed =
                sqliteCall(QStringLiteral("Cannot save a record of %1").arg(m_table), [&] {
                    const Query held = m_db.prepared(sql);
                    SQLite::Statement& update = *held;
                    int index = 1;
                    for (const qsizetype column : columns) {
                        update.bind(index++, m_pendingValues.value(column).toStdString());
                    }
                    update.bind(index, static_cast<int64_t>(key));
                    return update.exec();
                });
            if (changed == 0) {
                throw Error(QStringLiteral("Record is deleted."));
            }
            const quint64 generation = m_db.noteTableWritten(m_table);
            const qsizetype offset = m_position - m_blockStart;
            if (blockWasCurrent && offset >= 0 && offset < static_cast<qsizetype>(m_block.size())) {
                // Read the saved row back rather than trust the text sent: the column's type
                // may have changed how it is stored.
                m_block[static_cast<std::size_t>(offset)] = readRow(key);
                m_blockGeneration = generation;
            }
        }
    }
    m_pending = Pending::None;
    m_pendingValues.clear();
}

void Recordset::Delete() {
    currentRow();
    m_pending = Pending::None;
    m_pendingValues.clear();
    validate();
    const qint64 key = m_keys[static_cast<std::size_t>(m_position)];
    const int changed =
        sqliteCall(QStringLiteral("Cannot delete a record of %1").arg(m_table), [&] {
            const Query held = m_db.prepared(
                QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::quoted(m_table)));
            SQLite::Statement& remove = *held;
            remove.bind(1, static_cast<int64_t>(key));
            return remove.exec();
        });
    if (changed == 0) {
        throw Error(QStringLiteral("Record is deleted."));
    }
    m_db.noteTableWritten(m_table);
    m_keys.erase(m_keys.begin() + m_position);
    m_currentDeleted = true;
    m_blockValid = false;
}

}  // namespace platform::db
