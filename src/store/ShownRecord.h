#pragma once

#include <QStringList>
#include <functional>
#include <optional>

namespace platform::db {
class Recordset;
}

namespace store {

// What became of the record behind a list entry since a window showed it.
enum class Since {
    AsShown,
    Deleted,    // another program deleted it
    Changed,    // another program changed it, or put another record at its row id
    StoreBusy,  // another program held the store past the wait: nothing could be looked at
};

// The record of the list entry a window last showed, by its place, with every field it had
// then. Another program may delete a record and append one that takes its row id, so the window
// acts on the record only while it is still the one shown, field for field.
class ShownRecord {
public:
    ShownRecord(QString descField, QString pathField);

    // Makes the record at the entry's place current and takes it as shown when its description
    // and path are those listed. Throws platform::Error when the store cannot be read.
    Since show(platform::db::Recordset& records, qsizetype position, const QString& desc,
               const QString& path);
    // Makes the shown record current again and tells whether it is still as shown, or that
    // another program held the store past the wait. Throws platform::Error on other failures.
    Since recheck(platform::db::Recordset& records) const;

    bool isChosen() const { return m_position >= 0; }
    // The place of the record shown; -1 when none is.
    qsizetype position() const { return m_position; }
    void forget();
    // A field of the record as it was shown.
    QString value(const QString& field) const;

private:
    // The record at the place, every field; none when another program deleted it.
    static std::optional<QStringList> read(platform::db::Recordset& records, qsizetype position);

    QString m_descField;
    QString m_pathField;
    qsizetype m_position = -1;
    QStringList m_fields;
    QStringList m_values;
};

// Runs the change in one write transaction, once the shown record is found still as shown, so
// that no other program comes between the look and the change. Anything but AsShown: nothing
// was changed. Other failures throw platform::Error, also with nothing changed.
Since changeShown(platform::db::Recordset& records, const ShownRecord& shown,
                  const std::function<void()>& change);

}  // namespace store
