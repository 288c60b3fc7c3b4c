#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/FieldIndex.h"
#include "platform/db/RowCache.h"
#include "platform/db/WriteStatements.h"

namespace platform::db {

// A record set on a whole table, in the table's natural order. It holds the keys of the rows
// that were there when it opened, plus the rows it appends itself; rows that another record
// set or program appends later stay unseen until Requery, and a row deleted elsewhere fails
// when it is read. Every field read sees what was committed before it, by any program.
// Fields are read and written as text; a failing operation throws platform::Error.
//
// The keys are read when a move, a count or a read first needs them, up to the last key the
// table had at the opening, so that opening a table of a million rows costs no more than one
// of ten. A row deleted before that first need is not in the set at all.
class Recordset {
public:
    Recordset(Database& db, QString table);

    // How many rows one read of the store takes ahead; a record set walked again and again
    // keeps the whole table instead, for as long as nobody writes it.
    static constexpr qsizetype kWholeTable = 0;
    void setReadAhead(qsizetype rows);

    void open();
    void close();
    bool isOpen() const { return m_open; }
    const QString& table() const { return m_table; }
    // The table's fields, in the store's order, as of the opening.
    const QStringList& fieldNames() const { return m_fields.names(); }
    Database& database() const { return m_db; }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    qsizetype RecordCount() const;
    qsizetype AbsolutePosition() const;
    void setAbsolutePosition(qsizetype position);
    // Takes the table's keys as they stand now, as a fresh opening would, and stands on the
    // first record. Rows already read stay read while the table has not changed.
    void Requery();

    // Reads the current record; false when it is no longer in the table, as once another
    // program deleted it.
    bool currentExists() const;

    QString field(const QString& name) const;
    // A field as the store keeps it, UTF-8, for a walk that hands the bytes on without reading
    // them: they stay valid until the record set next moves, reads or writes. Empty where the
    // record set holds the field only as text, as after a save of its own: field() reads it.
    std::optional<QByteArrayView> fieldBytes(const QString& name) const;
    void setField(const QString& name, const QString& value);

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
    // The keys, read at their first need.
    const std::vector<qint64>& keys() const;
    qsizetype count() const { return static_cast<qsizetype>(keys().size()); }
    bool isEmpty() const;
    // Reads the keys of the rows up to the one given (none: no row), then those of the rows
    // appended here since.
    void readKeys(std::optional<qint64> lastKey) const;
    // Reads every key, and every row with them.
    void readKeysWithRows();
    void moveTo(qsizetype position);
    std::size_t fieldPlace(const QString& name) const;
    bool hasCurrent() const;
    // Makes sure the current row is read and still in the table.
    void readCurrent() const;
    // Binds the pending values, then the key when it is given; returns the rows changed.
    int save(sqlite3_stmt* statement, std::optional<qint64> key);
    void clearPending();
    void validate();
    void repositioned();

    Database& m_db;
    QString m_table;
    const Database::TableVersion* m_version = nullptr;
    bool m_open = false;
    FieldIndex m_fields;
    mutable sqlite3_stmt* m_keysQuery = nullptr;  // made at its first need
    mutable std::vector<qint64> m_keys;
    mutable bool m_keysRead = false;
    mutable bool m_keysWhole = false;  // every key of the table when they were read
    mutable quint64 m_keysVersion = 0;
    // Until the keys are read: the last key at the opening (none for a table that was empty),
    // and the keys of the rows appended here since.
    std::optional<qint64> m_lastKeyAtOpen;
    mutable std::vector<qint64> m_appendedEarly;
    // -1: before the first record (or none at all); m_keys.size(): past the last.
    qsizetype m_position = -1;
    bool m_currentDeleted = false;

    Pending m_pending = Pending::None;
    std::vector<std::optional<QString>> m_pendingValues;
    std::vector<qsizetype> m_pendingFields;  // in field order
    // The pending values as the store takes them, kept from one save to the next.
    std::string m_boundText;

    qsizetype m_readAhead;
    mutable RowCache m_rows;
    WriteStatements m_writes;
};

}  // namespace platform::db
