#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/TableRows.h"

namespace platform::db {

// A cursor on a whole table, in the table's natural order, and the add or edit pending at it.
// It holds the keys of the rows that were there when it opened, plus the rows it appends
// itself; rows that another record set or program appends later stay unseen until Requery,
// and a row deleted elsewhere fails when it is read. Every field read sees what was committed
// before it, by any program. Fields are read and written as text; a failing operation throws
// platform::Error.
class Recordset {
public:
    Recordset(Database& db, QString table);

    // How many rows one read of the store takes ahead; a record set walked again and again
    // keeps the whole table instead, for as long as nobody writes it.
    static constexpr qsizetype kWholeTable = 0;
    void setReadAhead(qsizetype rows) { m_rows.setReadAhead(rows); }

    void open();
    void close();
    bool isOpen() const { return m_open; }
    const QString& table() const { return m_table; }
    // The table's fields, in the store's order, as of the opening.
    const QStringList& fieldNames() const { return m_fields; }
    Database& database() const { return m_db; }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    qsizetype RecordCount();
    qsizetype AbsolutePosition();
    void setAbsolutePosition(qsizetype position);
    // Takes the table's keys as they stand now, as a fresh opening would, and stands on the
    // first record. Rows already read stay read while the table has not changed.
    void Requery();
    // Requery from a walk over the whole table in row id order that reads other fields as well
    // and gives back the row ids it met, so that the table is looked at once for both.
    void RequeryFrom(const std::function<std::vector<qint64>()>& walk);

    // Reads the current record; false when it is no longer in the table, as once another
    // program deleted it.
    bool currentExists();
    // The current record's row id, which ties what the program keeps of a record in a table of
    // its own to the record.
    qint64 rowId();

    QString field(const QString& name);
    // A field as the store keeps it, UTF-8 or not, for a walk that hands the bytes on without
    // reading them: they stay valid until the record set next moves, reads or writes. Empty
    // while an add or edit is pending.
    std::optional<QByteArrayView> fieldBytes(const QString& name);
    void setField(const QString& name, const QString& value);
    // Writes the bytes as they are, so that a value that is no UTF-8 is saved unchanged.
    void setFieldBytes(const QString& name, QByteArrayView bytes);

    void AddNew();
    void Edit();
    void Update();
    // Drops an AddNew or Edit that was not saved; a move drops it too.
    void CancelUpdate();
    void Delete();

    // Raised after the current record changes, and once after opening on the first record.
    std::function<void()> onReposition;
    // Raised before each move or save.
    std::function<void()> onValidate;

private:
    enum class Pending { None, Adding, Editing };

    void requireOpen() const;
    void moveTo(qsizetype position);
    std::size_t fieldPlace(const QString& name) const;
    bool hasCurrent();
    // Reads the current row, with the field given; false when it is no longer in the table.
    bool current(std::optional<qsizetype> field);
    // Makes sure the current row is read, with the field given, and still in the table.
    void readCurrent(std::optional<qsizetype> field = std::nullopt);
    void setPending(std::size_t place, std::string value);
    void clearPending();
    void validate();
    void repositioned();

    Database& m_db;
    QString m_table;
    bool m_open = false;
    QStringList m_fields;
    TableRows m_rows;
    // -1: before the first record (or none at all); the count: past the last.
    qsizetype m_position = -1;
    bool m_currentDeleted = false;

    Pending m_pending = Pending::None;
    TableRows::Values m_pendingValues;       // by field, as the store takes them
    std::vector<qsizetype> m_pendingFields;  // in field order
};

}  // namespace platform::db
