#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace platform::db {

class Database;

// A record set on a whole table, in the table's natural order. It holds the keys of the rows
// that were there when it opened, plus the rows it appends itself; rows that another record
// set appends later stay unseen, and a row deleted elsewhere fails when it is read.
// Fields are read and written as text; a failing operation throws platform::Error.
class Recordset {
public:
    Recordset(Database& db, QString table);

    void open();
    void close();
    bool isOpen() const { return m_open; }
    const QString& table() const { return m_table; }
    Database& database() const { return m_db; }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    qsizetype RecordCount() const;
    qsizetype AbsolutePosition() const;
    void setAbsolutePosition(qsizetype position);

    QString field(const QString& name) const;
    void setField(const QString& name, const QString& value);

    void AddNew();
    void Edit();
    void Update();
    void Delete();

    // Raised after the current record changes, and once after opening on the first record.
    std::function<void()> onReposition;
    // Raised before each move or save.
    std::function<void()> onValidate;

private:
    enum class Pending { None, Adding, Editing };

    void requireOpen() const;
    void moveTo(qsizetype position);
    qsizetype columnIndex(const QString& name) const;
    const QStringList& currentRow() const;
    void loadBlockAround(qsizetype position) const;
    std::optional<QStringList> readRow(qint64 key) const;
    void validate();
    void repositioned();

    Database& m_db;
    QString m_table;
    bool m_open = false;
    QStringList m_columns;
    QHash<QString, qsizetype> m_columnByName;
    std::vector<qint64> m_keys;
    // -1: before the first record (or none at all); m_keys.size(): past the last.
    qsizetype m_position = -1;
    bool m_currentDeleted = false;

    Pending m_pending = Pending::None;
    QHash<qsizetype, QString> m_pendingValues;

    // Read-ahead: the rows of a block of positions, valid while the table is unwritten.
    mutable qsizetype m_blockStart = 0;
    mutable std::vector<std::optional<QStringList>> m_block;
    mutable quint64 m_blockGeneration = 0;
    mutable bool m_blockValid = false;
};

}  // namespace platform::db
