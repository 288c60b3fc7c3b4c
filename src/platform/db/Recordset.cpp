#include "platform/db/Recordset.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QStringEncoder>
#include <algorithm>
#include <limits>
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

constexpr qint64 kEveryKey = std::numeric_limits<qint64>::max();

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
    const QString table = Database::quoted(m_table);
    m_keysQuery = nullptr;
    m_lastKeyAtOpen = sqliteCall(QStringLiteral("Cannot open table %1").arg(m_table), [&] {
        const Query last = m_db.prepared(QStringLiteral("SELECT max(rowid) FROM %1").arg(table));
        last->executeStep();
        return last->getColumn(0).isNull() ? std::nullopt
                                           : std::optional(last->getColumn(0).getInt64());
    });
    m_pendingValues.assign(static_cast<std::size_t>(m_fields.size()), std::nullopt);
    m_open = true;
    if (m_lastKeyAtOpen) {
        m_position = 0;
        repositioned();
    }
}

void Recordset::close() {
    m_open = false;
    m_fields.clear();
    m_keys.clear();
    m_keysRead = false;
    m_keysWhole = false;
    m_lastKeyAtOpen.reset();
    m_appendedEarly.clear();
    m_position = -1;
    m_currentDeleted = false;
    m_pending = Pending::None;
    m_pendingValues.clear();
    m_pendingFields.clear();
    m_rows.close();
    m_writes.close();
}

const std::vector<qint64>& Recordset::keys() const {
    if (!m_keysRead) {
        readKeys(m_lastKeyAtOpen);
    }
    return m_keys;
}

void Recordset::readKeysWithRows() {
    // One look at the table gives both, as the whole table is kept anyway.
    const quint64 version = m_db.versionOf(*m_version);
    std::vector<qint64> keys;
    keys.reserve(m_keys.size());
    m_rows.fillWhole(keys, version);
    m_keys = std::move(keys);
    m_keysVersion = version;
    m_keysRead = true;
    m_keysWhole = true;
}

bool Recordset::isEmpty() const {
    return m_keysRead ? m_keys.empty() : !m_lastKeyAtOpen && m_appendedEarly.empty();
}

void Recordset::readKeys(std::optional<qint64> lastKey) const {
    // The version is taken first: a commit that lands while the keys are read moves it again.
    m_keysVersion = m_db.versionOf(*m_version);
    std::vector<qint64> keys;
    keys.reserve(m_keys.size());
    // A table empty at the opening has nothing to read: its rows are those appended here.
    if (lastKey) {
        if (m_keysQuery == nullptr) {
            m_keysQuery = m_db.rawStatement(
                QStringLiteral("SELECT rowid FROM %1 WHERE rowid <= ? ORDER BY rowid")
                    .arg(Database::quoted(m_table)));
        }
        sqlite3_stmt* query = m_keysQuery;
        sqlite3_bind_int64(query, 1, *lastKey);
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(query)) == SQLITE_ROW) {
            keys.push_back(sqlite3_column_int64(query, 0));
        }
        if (result != SQLITE_DONE) {
            m_db.failStatement(query, QStringLiteral("Cannot read table %1").arg(m_table));
        }
        sqlite3_reset(query);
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
    if (isEmpty()) {
        noCurrentRecord();
    }
    moveTo(0);
}

void Recordset::MoveLast() {
    requireOpen();
    if (count() == 0) {
        noCurrentRecord();
    }
    moveTo(count() - 1);
}

void Recordset::MoveNext() {
    requireOpen();
    const qsizetype count = this->count();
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
    return count();
}

bool Recordset::hasCurrent() const {
    return !m_currentDeleted && m_position >= 0 && m_position < count();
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
    if (position < 0 || position >= count()) {
        throw Error(QStringLiteral("Invalid position %1 in a record set of %2 records.")
                        .arg(position)
                        .arg(count()));
    }
    moveTo(position);
}

void Recordset::Requery() {
    requireOpen();
    validate();
    CancelUpdate();
    // Keys read up to the last one of the opening are not the table as it stands.
    if (!m_keysWhole || m_db.versionOf(*m_version) != m_keysVersion) {
        m_appendedEarly.clear();
        if (m_readAhead == kWholeTable) {
            readKeysWithRows();
        } else {
            readKeys(kEveryKey);
        }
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
    if (!currentExists()) {
        recordDeleted();
    }
}

bool Recordset::currentExists() const {
    requireOpen();
    if (!hasCurrent()) {
        noCurrentRecord();
    }
    const quint64 version = m_db.versionOf(*m_version);
    if (!m_rows.holds(m_position, version)) {
        const qsizetype count = this->count();
        const bool whole = m_readAhead == kWholeTable;
        const qsizetype start = whole ? 0 : m_position;
        const qsizetype end = whole ? count : std::min(count, m_position + m_readAhead);
        m_rows.fill(std::span(m_keys).subspan(static_cast<std::size_t>(start),
                                              static_cast<std::size_t>(end - start)),
                    start, version);
    }
    return m_rows.present(m_position);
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

std::optional<QByteArrayView> Recordset::fieldBytes(const QString& name) const {
    requireOpen();
    const std::size_t place = fieldPlace(name);
    if (m_pending != Pending::None) {
        return std::nullopt;
    }
    readCurrent();
    return m_rows.bytes(m_position, static_cast<qsizetype>(place));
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

int Recordset::save(sqlite3_stmt* statement, std::optional<qint64> key) {
    // Every value is made UTF-8 once, into one buffer that later saves use again, and bound
    // where it lies: it stays put until the statement has run.
    std::size_t room = 0;
    for (const qsizetype field : m_pendingFields) {
        room +=
            3 * static_cast<std::size_t>(m_pendingValues[static_cast<std::size_t>(field)]->size());
    }
    m_boundText.resize(room);
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char* const start = m_boundText.data();
    char* end = start;
    int index = 1;
    for (const qsizetype field : m_pendingFields) {
        char* const text = end;
        end = encoder.appendToBuffer(text, *m_pendingValues[static_cast<std::size_t>(field)]);
        sqlite3_bind_text(statement, index++, text, static_cast<int>(end - text), SQLITE_STATIC);
    }
    if (key) {
        sqlite3_bind_int64(statement, index, *key);
    }
    const int result = sqlite3_step(statement);
    if (result != SQLITE_DONE) {
        m_db.failStatement(statement, QStringLiteral("Cannot save a record of %1").arg(m_table));
    }
    sqlite3_reset(statement);
    return sqlite3_changes(m_db.handle().getHandle());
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
        const int changed = adding ? save(m_writes.insert(m_pendingFields), std::nullopt)
                                   : save(m_writes.update(m_pendingFields), editedKey);
        if (adding) {
            const qint64 key = sqlite3_last_insert_rowid(m_db.handle().getHandle());
            (m_keysRead ? m_keys : m_appendedEarly).push_back(key);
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
    sqlite3_stmt* remove = m_writes.remove();
    sqlite3_bind_int64(remove, 1, key);
    if (sqlite3_step(remove) != SQLITE_DONE) {
        m_db.failStatement(remove, QStringLiteral("Cannot delete a record of %1").arg(m_table));
    }
    sqlite3_reset(remove);
    if (sqlite3_changes(m_db.handle().getHandle()) == 0) {
        recordDeleted();
    }
    m_keys.erase(m_keys.begin() + m_position);
    m_currentDeleted = true;
    m_rows.forget();
}

}  // namespace platform::db
