#include "platform/db/Recordset.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <span>

#include "platform/Error.h"

namespace platform::db {

namespace {

// Rows read ahead by one query: a walk costs one query per block instead of one per move.
constexpr qsizetype kDefaultReadAhead = 1024;

[[noreturn]] void noCurrentRecord() {
    throw Error(QStringLiteral("No current record."));
}

[[noreturn]] void recordDeleted() {
    throw Error(QStringLiteral("Record is deleted."));
}

}  // namespace

Recordset::Recordset(Database& db, QString table)
    : m_db(db), m_table(std::move(table)), m_readAhead(kDefaultReadAhead) {}

void Recordset::setReadAhead(qsizetype rows) {
    m_readAhead = rows;
}

void Recordset::open() {
    close();
    m_fields.assign(m_db.columnNames(m_table));
    m_rows.open(m_db, m_table, m_fields.names());
    m_writes.open(m_db, m_table, m_fields.names());
    m_version = &m_db.tableVersion(m_table);
    readKeys();
    m_pendingValues.assign(static_cast<std::size_t>(m_fields.size()), std::nullopt);
    m_open = true;
    if (!m_keys.empty()) {
        m_position = 0;
        repositioned();
    }
}

void Recordset::close() {
    m_open = false;
    m_fields.clear();
    m_keys.clear();
    m_position = -1;
    m_currentDeleted = false;
    m_pending = Pending::None;
    m_pendingValues.clear();
    m_pendingFields.clear();
    m_rows.close();
    m_writes.close();
}

void Recordset::readKeys() {
    // The version is taken first: a commit that lands while the keys are read moves it again.
    m_keysVersion = m_db.versionOf(*m_version);
    std::vector<qint64> keys;
    keys.reserve(m_keys.size());
    sqliteCall(QStringLiteral("Cannot open table %1").arg(m_table), [&] {
        const Query query = m_db.prepared(
            QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(Database::quoted(m_table)));
        while (query->executeStep()) {
            keys.push_back(query->getColumn(0).getInt64());
        }
    });
    if (keys != m_keys) {
        // The rows read ahead stand at positions that now hold other keys.
        m_rows.forget();
        m_keys = std::move(keys);
    }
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
    if (position < 0 || position >= static_cast<qsizetype>(m_keys.size())) {
        throw Error(QStringLiteral("Invalid position %1 in a record set of %2 records.")
                        .arg(position)
                        .arg(m_keys.size()));
    }
    moveTo(position);
}

void Recordset::Requery() {
    requireOpen();
    validate();
    CancelUpdate();
    if (m_db.versionOf(*m_version) != m_keysVersion) {
        readKeys();
    }
    m_currentDeleted = false;
    m_position = m_keys.empty() ? -1 : 0;
    if (!m_keys.empty()) {
        repositioned();
    }
}

std::size_t Recordset::fieldPlace(const QString& name) const {
    const qsizetype place = m_fields.find(name);
    if (place < 0) {
        throw Error(QStringLiteral("Table %1 has no field %2.").arg(m_table, name));
    }
    return static_cast<std::size_t>(place);
}

void Recordset::readCurrent() const {
    requireOpen();
    if (!hasCurrent()) {
        noCurrentRecord();
    }
    const quint64 version = m_db.versionOf(*m_version);
    if (!m_rows.holds(m_position, version)) {
        const auto count = static_cast<qsizetype>(m_keys.size());
        const bool whole = m_readAhead == kWholeTable;
        const qsizetype start = whole ? 0 : m_position;
        const qsizetype end = whole ? count : std::min(count, m_position + m_readAhead);
        m_rows.fill(std::span(m_keys).subspan(static_cast<std::size_t>(start),
                                              static_cast<std::size_t>(end - start)),
                    start, version);
    }
    if (!m_rows.present(m_position)) {
        recordDeleted();
    }
}

QString Recordset::field(const QString& name) const {
    requireOpen();
    const std::size_t place = fieldPlace(name);
    if (m_pending != Pending::None && m_pendingValues[place]) {
        return *m_pendingValues[place];
    }
    if (m_pending == Pending::Adding) {
        return QString();
    }
    readCurrent();
    return m_rows.cell(m_position, static_cast<qsizetype>(place));
}

void Recordset::setField(const QString& name, const QString& value) {
    requireOpen();
    const std::size_t place = fieldPlace(name);
    if (m_pending == Pending::None) {
        throw Error(
            QStringLiteral("A field of table %1 was written without AddNew or Edit.").arg(m_table));
    }
    if (!m_pendingValues[place]) {
        const auto field = static_cast<qsizetype>(place);
        m_pendingFields.insert(
            std::upper_bound(m_pendingFields.begin(), m_pendingFields.end(), field), field);
    }
    m_pendingValues[place] = value;
}

void Recordset::AddNew() {
    requireOpen();
    m_pending = Pending::Adding;
    clearPending();
}

void Recordset::Edit() {
    readCurrent();
    m_pending = Pending::Editing;
    clearPending();
}

void Recordset::clearPending() {
    for (const qsizetype field : m_pendingFields) {
        m_pendingValues[static_cast<std::size_t>(field)].reset();
    }
    m_pendingFields.clear();
}

void Recordset::bindPending(SQLite::Statement& statement, std::vector<std::string>& texts) const {
    texts.clear();
    texts.reserve(m_pendingFields.size());
    int index = 1;
    for (const qsizetype field : m_pendingFields) {
        texts.push_back(m_pendingValues[static_cast<std::size_t>(field)]->toStdString());
        statement.bindNoCopy(index++, texts.back());
    }
}

void Recordset::Update() {
    requireOpen();
    if (m_pending == Pending::None) {
        throw Error(QStringLiteral("Update without AddNew or Edit on table %1.").arg(m_table));
    }
    validate();

    const bool adding = m_pending == Pending::Adding;
    if (!adding && m_pendingFields.empty()) {
        readCurrent();  // nothing to write, but the record must still be there
    } else {
        // Looked at first, so that no other program's commit passes for part of this save.
        const bool rowsWereCurrent = m_rows.isAt(m_db.versionOf(*m_version));
        const quint64 rowsChangedBefore = m_version->rowsChanged;
        const qint64 editedKey = adding ? 0 : m_keys[static_cast<std::size_t>(m_position)];
        SQLite::Statement& statement =
            adding ? m_writes.insert(m_pendingFields) : m_writes.update(m_pendingFields);
        // The texts are bound where they are, so they outlive the statement's use of them.
        std::vector<std::string> texts;
        const int changed =
            sqliteCall(QStringLiteral("Cannot save a record of %1").arg(m_table), [&] {
                const Query write(statement);
                bindPending(statement, texts);
                if (!adding) {
                    write->bind(static_cast<int>(m_pendingFields.size()) + 1,
                                static_cast<int64_t>(editedKey));
                }
                return write->exec();
            });
        if (adding) {
            m_keys.push_back(m_db.handle().getLastInsertRowid());
        } else if (changed == 0) {
            recordDeleted();
        }
        // When this save alone changed the table, the rows read ahead take it in and stay.
        if (rowsWereCurrent && m_version->rowsChanged == rowsChangedBefore + 1) {
            const quint64 version = m_db.knownVersionOf(*m_version);
            if (adding) {
                m_rows.appended(version);
            } else {
                m_rows.saved(m_position, editedKey, m_pendingFields, m_pendingValues, version);
            }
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
    readCurrent();
    m_pending = Pending::None;
    clearPending();
    validate();
    const qint64 key = m_keys[static_cast<std::size_t>(m_position)];
    const int changed =
        sqliteCall(QStringLiteral("Cannot delete a record of %1").arg(m_table), [&] {
            const Query remove(m_writes.remove());
            remove->bind(1, static_cast<int64_t>(key));
            return remove->exec();
        });
    if (changed == 0) {
        recordDeleted();
    }
    m_keys.erase(m_keys.begin() + m_position);
    m_currentDeleted = true;
    m_rows.forget();
}

}  // namespace platform::db
