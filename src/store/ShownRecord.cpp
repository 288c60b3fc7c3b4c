#include "store/ShownRecord.h"

#include <sqlite3.h>

#include "platform/Error.h"
#include "platform/db/Recordset.h"

namespace store {

ShownRecord::ShownRecord(QStringList fields) : m_fields(std::move(fields)) {}

void ShownRecord::forget() {
    m_position = -1;
    m_values.clear();
}

Since ShownRecord::compare(platform::db::Recordset& records, qsizetype position,
                           const QStringList& shown, QStringList* read) const {
    records.setAbsolutePosition(position);
    if (!records.currentExists()) {
        return Since::Deleted;
    }
    QStringList values;
    values.reserve(m_fields.size());
    for (const QString& field : m_fields) {
        values << records.field(field);
    }
    // Only the fields shown so far are compared; the rest are taken as they stand.
    if (values.mid(0, shown.size()) != shown) {
        return Since::Changed;
    }
    if (read != nullptr) {
        *read = std::move(values);
    }
    return Since::AsShown;
}

Since ShownRecord::show(platform::db::Recordset& records, qsizetype position, const QString& desc,
                        const QString& path) {
    forget();
    QStringList values;
    const Since since = compare(records, position, {desc, path}, &values);
    if (since == Since::AsShown) {
        m_position = position;
        m_values = std::move(values);
    }
    return since;
}

Since ShownRecord::recheck(platform::db::Recordset& records) const {
    return compare(records, m_position, m_values, nullptr);
}

bool isStoreBusy(const platform::Error& error) {
    const int primary = error.sqliteCode() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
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
