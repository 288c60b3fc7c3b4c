#include "store/ShownRecord.h"

#include <sqlite3.h>

#include "platform/Error.h"
#include "platform/db/Recordset.h"

namespace store {

namespace {

// Whether the store failed because another program held it past the wait.
bool isStoreBusy(const platform::Error& error) {
    const int primary = error.sqliteCode() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace

ShownRecord::ShownRecord(QString descField, QString pathField)
    : m_descField(std::move(descField)), m_pathField(std::move(pathField)) {}

void ShownRecord::forget() {
    m_position = -1;
    m_fields.clear();
    m_values.clear();
}

QString ShownRecord::value(const QString& field) const {
    // Named as the store names fields, without regard to case.
    for (qsizetype place = 0; place < m_fields.size(); ++place) {
        if (m_fields[place].compare(field, Qt::CaseInsensitive) == 0) {
            return m_values.at(place);
        }
    }
    return {};
}

std::optional<QStringList> ShownRecord::read(platform::db::Recordset& records, qsizetype position) {
    records.setAbsolutePosition(position);
    if (!records.currentExists()) {
        return std::nullopt;
    }
    QStringList values;
    values.reserve(records.fieldNames().size());
    for (const QString& field : records.fieldNames()) {
        values << records.field(field);
    }
    return values;
}

Since ShownRecord::show(platform::db::Recordset& records, qsizetype position, const QString& desc,
                        const QString& path) {
    forget();
    std::optional<QStringList> values = read(records, position);
    if (!values) {
        return Since::Deleted;
    }
    m_fields = records.fieldNames();
    m_position = position;
    m_values = std::move(*values);
    // What the list shows of it, taken when the list was filled.
    if (value(m_descField) != desc || value(m_pathField) != path) {
        forget();
        return Since::Changed;
    }
    return Since::AsShown;
}

Since ShownRecord::recheck(platform::db::Recordset& records) const {
    try {
        const std::optional<QStringList> values = read(records, m_position);
        if (!values) {
            return Since::Deleted;
        }
        return *values == m_values ? Since::AsShown : Since::Changed;
    } catch (const platform::Error& error) {
        if (isStoreBusy(error)) {
            return Since::StoreBusy;
        }
        throw;
    }
}

Since changeShown(platform::db::Recordset& records, const ShownRecord& shown,
                  const std::function<void()>& change) {
    platform::db::Database& db = records.database();
    try {
        db.beginImmediate();
    } catch (const platform::Error& error) {
        if (isStoreBusy(error)) {
            return Since::StoreBusy;
        }
        throw;
    }
    try {
        const Since since = shown.recheck(records);
        if (since == Since::AsShown) {
            change();
            db.commit();
        } else {
            db.rollback();
        }
        return since;
    } catch (const platform::Error& error) {
        records.CancelUpdate();
        try {
            db.rollback();
            // The record set took its own change in; the table is as it was before it.
            records.Requery();
        } catch (const platform::Error&) {
            // The store undid the transaction itself; the next reload reads the table again.
        }
        if (isStoreBusy(error)) {
            return Since::StoreBusy;
        }
        throw;
    }
}

}  // namespace store
