/*
 * Keeps a cursor over the rows of one table and buffers field writes until they are saved. The
 * position, the deleted flag and the pending state are shared by the whole class: reads go through
 * the position to m_rows, while writes gather in m_pendingValues and reach m_rows only in Update.
 * Calls must come in order: open first, then AddNew or Edit, then the field writes, then Update.
 * Moving or requerying drops whatever was not saved.
 */
#include "platform/db/Recordset.h"

#include <algorithm>

#include "platform/Error.h"

namespace platform::db {

namespace {

[[noreturn]] void noCurrentRecord() {
    throw Error(QStringLiteral("No current record."));
}

[[noreturn]] void recordDeleted() {
    throw Error(QStringLiteral("Record is deleted."));
}

}  // namespace

Recordset::Recordset(Database& db, QString table) : m_db(db), m_table(std::move(table)) {}

void Recordset::open() {
    close();
    m_fields = m_db.columnNames(m_table);
    m_rows.open(m_db, m_table, m_fields);
    m_pendingValues.assign(static_cast<std::size_t>(m_fields.size()), std::nullopt);
    // Set only once the fields and rows are in place, so an open that throws earlier leaves the
    // record set closed.
    m_open = true;
    if (!m_rows.isEmpty()) {
        m_position = 0;
        repositioned();
    }
}

void Recordset::close() {
    m_open = false;
    m_fields.clear();
    m_rows.close();
    m_position = -1;
    m_currentDeleted = false;
    m_pending = Pending::None;
    m_pendingValues.clear();
    m_pendingFields.clear();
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

// The validate callback runs while the old record is still current and its pending values are
// still there. If it throws, neither the position nor the edit is lost.
void Recordset::moveTo(qsizetype position) {
    validate();
    CancelUpdate();
    m_position = position;
    m_currentDeleted = false;
    repositioned();
}

void Recordset::MoveFirst() {
    requireOpen();
    if (m_rows.isEmpty()) {
        noCurrentRecord();
    }
    moveTo(0);
}

void Recordset::MoveLast() {
    requireOpen();
    if (m_rows.count() == 0) {
        noCurrentRecord();
    }
    moveTo(m_rows.count() - 1);
}

void Recordset::MoveNext() {
    requireOpen();
    const qsizetype count = m_rows.count();
    // After a delete the record that followed the deleted one already sits at this position.
    const qsizetype next = m_currentDeleted ? m_position : m_position + 1;
    // A position of -1 passes when there are rows: next is then 0, the first record.
    if (count == 0 || m_position >= count || next < 0) {
        noCurrentRecord();
    }
    // Stepping off the last record is allowed once. With 3 records and the position at 2, next is
    // 3 and the position becomes 3, without a reposition callback; another MoveNext then throws,
    // as 3 >= 3.
    if (next >= count) {
        validate();
        CancelUpdate();
        m_position = count;
        m_currentDeleted = false;
        return;
    }
    moveTo(next);
}

qsizetype Recordset::RecordCount() {
    requireOpen();
    return m_rows.count();
}

bool Recordset::hasCurrent() {
    return !m_currentDeleted && m_position >= 0 && m_position < m_rows.count();
}

qsizetype Recordset::AbsolutePosition() {
    requireOpen();
    if (!hasCurrent()) {
        noCurrentRecord();
    }
    return m_position;
}

void Recordset::setAbsolutePosition(qsizetype position) {
    requireOpen();
    const qsizetype count = m_rows.count();
    if (position < 0 || position >= count) {
        throw Error(QStringLiteral("Invalid position %1 in a record set of %2 records.")
                        .arg(position)
                        .arg(count));
    }
    moveTo(position);
}

void Recordset::Requery() {
    RequeryFrom({});
}

void Recordset::RequeryFrom(const std::function<std::vector<qint64>()>& walk) {
    requireOpen();
    validate();
    CancelUpdate();
    if (walk) {
        m_rows.requeryFrom(walk);
    } else {
        m_rows.requery();
    }
    m_currentDeleted = false;
    m_position = m_rows.isEmpty() ? -1 : 0;
    if (m_position == 0) {
        repositioned();
    }
}

// A linear search that ignores ASCII case, so "NAME" finds "Name". Where two fields match, the
// first wins.
std::size_t Recordset::fieldPlace(const QString& name) const {
    const auto found = std::find_if(m_fields.begin(), m_fields.end(),
                                    [&](const QString& field) { return sameName(field, name); });
    if (found == m_fields.end()) {
        throw Error(QStringLiteral("Table %1 has no field %2.").arg(m_table, name));
    }
    return static_cast<std::size_t>(found - m_fields.begin());
}

// Two different failures: a position that holds no record throws here, while a row that m_rows no
// longer finds present gives false, for the caller to judge.
bool Recordset::current(std::optional<qsizetype> field) {
    requireOpen();
    if (!hasCurrent()) {
        noCurrentRecord();
    }
    return m_rows.present(m_position, field);
}

void Recordset::readCurrent(std::optional<qsizetype> field) {
    if (!current(field)) {
        recordDeleted();
    }
}

bool Recordset::currentExists() {
    return current(std::nullopt);
}

qint64 Recordset::rowId() {
    requireOpen();
    if (!hasCurrent()) {
        noCurrentRecord();
    }
    return m_rows.key(m_position);
}

QString Recordset::field(const QString& name) {
    requireOpen();
    const std::size_t place = fieldPlace(name);
    if (m_pending != Pending::None && m_pendingValues[place]) {
        const std::string& value = *m_pendingValues[place];
        return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    }
    // A new record has no stored row to fall back on, so a field not yet written reads as a null
    // string. While editing, such a field is read from the current row instead.
    if (m_pending == Pending::Adding) {
        return QString();
    }
    readCurrent(static_cast<qsizetype>(place));
    return QString::fromUtf8(m_rows.bytes(m_position, static_cast<qsizetype>(place)));
}

std::optional<QByteArrayView> Recordset::fieldBytes(const QString& name) {
    requireOpen();
    const std::size_t place = fieldPlace(name);
    // Gives nothing during any AddNew or Edit, even for a field not written; field() is the call
    // that sees pending values.
    if (m_pending != Pending::None) {
        return std::nullopt;
    }
    readCurrent(static_cast<qsizetype>(place));
    return m_rows.bytes(m_position, static_cast<qsizetype>(place));
}

void Recordset::setPending(std::size_t place, std::string value) {
    if (m_pending == Pending::None) {
        throw Error(
            QStringLiteral("A field of table %1 was written without AddNew or Edit.").arg(m_table));
    }
    // Must be tested before the value is stored: a filled slot means the field is already listed.
    // The list thus stays ascending and free of duplicates; writes to fields 4, 1, 4 leave 1, 4.
    if (!m_pendingValues[place]) {
        const auto field = static_cast<qsizetype>(place);
        m_pendingFields.insert(
            std::upper_bound(m_pendingFields.begin(), m_pendingFields.end(), field), field);
    }
    m_pendingValues[place] = std::move(value);
}

void Recordset::setField(const QString& name, const QString& value) {
    requireOpen();
    setPending(fieldPlace(name), value.toStdString());
}

void Recordset::setFieldBytes(const QString& name, QByteArrayView bytes) {
    requireOpen();
    setPending(fieldPlace(name), std::string(bytes.data(), static_cast<std::size_t>(bytes.size())));
}

void Recordset::AddNew() {
    requireOpen();
    m_pending = Pending::Adding;
    clearPending();
}

void Recordset::Edit() {
    // Throws before any state changes, so a failed Edit leaves earlier pending values alone.
    readCurrent();
    m_pending = Pending::Editing;
    clearPending();
}

void Recordset::clearPending() {
    // Resets only the slots that were written, so the list must be cleared after this loop, not
    // before.
    for (const qsizetype field : m_pendingFields) {
        m_pendingValues[static_cast<std::size_t>(field)].reset();
    }
    m_pendingFields.clear();
}

void Recordset::Update() {
    requireOpen();
    if (m_pending == Pending::None) {
        throw Error(QStringLiteral("Update without AddNew or Edit on table %1.").arg(m_table));
    }
    validate();
    if (m_pending == Pending::Adding) {
        m_rows.insert(m_pendingFields, m_pendingValues);
    } else if (m_pendingFields.empty()) {
        readCurrent();  // nothing to write, but the record must still be there
    } else if (!m_rows.update(m_position, m_pendingFields, m_pendingValues)) {
        recordDeleted();
    }
    // Reached only when the write succeeded; after a throw the pending values remain, for another
    // Update or a CancelUpdate. The position does not move to an added record.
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
    if (!m_rows.remove(m_position)) {
        recordDeleted();
    }
    // The position stays, but hasCurrent() is false until a move or requery clears the flag.
    m_currentDeleted = true;
}

}  // namespace platform::db
