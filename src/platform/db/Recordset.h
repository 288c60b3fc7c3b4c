#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/Database.h"

namespace platform::db {

// A record set on a whole table, in the table's natural order. It holds the keys of the rows
// that were there when it opened, plus the rows it appends itself; rows that another record
// set appends later stay unseen, and a row deleted elsewhere fails when it is read.
// Fields are read and written as text; a failing operation throws platform::Error.
class Recordset {
public:
    Recordset(Database& db, QString table);

    // How many rows one read of the store takes ahead; a record set walked again and again
    // keeps the whole table instead, while nothing else writes it.
    static constexpr qsizetype kWholeTable = 0;
    void setReadAhead(qsizetype rows);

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
    qsizetype columnIndex(const QString& name) const;
    bool hasCurrent() const;
    // The current row's place in the read-ahead; loads it if need be.
    std::size_t currentRow() const;
    QString cell(std::size_t row, std::size_t column) const;
    void setCell(std::size_t row, std::size_t column, const QString& value) const;
    QString& keptCell(std::size_t row, std::size_t column) const;
    void loadBlockAround(qsizetype position) const;
    void readRowInto(qint64 key, qsizetype blockRow) const;
    SQLite::Statement& writeStatement(bool adding, const std::vector<qsizetype>& columns);
    void bindPending(SQLite::Statement& statement, const std::vector<qsizetype>& columns,
                     std::vector<std::string>& texts) const;
    void clearPending();
    void validate();
    void repositioned();
    void forgetWhatOthersChanged();

    Database& m_db;
    QString m_table;
    Database::TableVersion* m_version = nullptr;
    bool m_open = false;
    QStringList m_columns;
    // Literal field names already found, by where their text stands.
    struct NameSeen {
        const QChar* text = nullptr;
        qsizetype size = 0;
        qsizetype column = 0;
    };
    mutable std::array<NameSeen, 8> m_namesSeen{};
    mutable std::size_t m_nextNameSeen = 0;
    // Whether a column stores text just as it is given (text or no type), column by column.
    std::vector<char> m_storesTextAsGiven;
    std::vector<qint64> m_keys;
    // -1: before the first record (or none at all); m_keys.size(): past the last.
    qsizetype m_position = -1;
    bool m_currentDeleted = false;

    Pending m_pending = Pending::None;
    std::vector<std::optional<QString>> m_pendingValues;
    std::vector<qsizetype> m_pendingColumns;  // in column order

    // Statements for this table, kept by the connection and looked up once.
    sqlite3_stmt* m_blockQuery = nullptr;
    SQLite::Statement* m_rowQuery = nullptr;
    QHash<QByteArray, SQLite::Statement*> m_writes;

    // Read-ahead: the rows of a block of positions, one after the other, field by field, as
    // the store's own bytes, made text when a field is read; valid while the table is unwritten.
    // A field read a second time is kept as text: walks that come back read it at no cost, and
    // fields read once cost no more memory than their bytes.
    mutable qsizetype m_blockStart = 0;
    mutable qsizetype m_blockRows = 0;
    mutable std::string m_blockBytes;
    mutable std::vector<std::pair<quint32, quint32>> m_blockSpans;  // offset and length
    enum class CellRead : char { Never, Once, Kept };
    mutable std::vector<CellRead> m_blockReads;
    mutable std::vector<std::vector<QString>> m_blockKept;  // column by column, made when needed
    mutable std::vector<char> m_blockPresent;
    qsizetype m_readAhead;
    mutable quint64 m_blockVersion = 0;
    mutable qint64 m_blockDataVersion = 0;
    mutable bool m_blockValid = false;
};

}  // namespace platform::db
