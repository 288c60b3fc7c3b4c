#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace SQLite {
class Statement;
}

namespace platform::db {

class Database;

// The rows at a block of a record set's positions, read ahead in one query. A row is kept as
// the store's own bytes and made text when a field is read; a field read a second time is kept
// as text, so that walks that come back read it at no cost, and fields read once cost no more
// memory than their bytes. It answers for the table's version it was read at, and no other.
class RowCache {
public:
    // The fields, in this order, are those the record set opened with.
    void open(Database& db, const QString& table, const QStringList& fields);
    void close();

    bool holds(qsizetype position, quint64 version) const {
        return isAt(version) && position >= m_start && position < m_start + m_rows;
    }
    bool isAt(quint64 version) const { return m_valid && m_version == version; }
    // Reads the rows of the keys, which stand at the positions from `start` on.
    void fill(std::span<const qint64> keys, qsizetype start, quint64 version);
    // Reads every row of the table, and their keys, in one look.
    void fillWhole(std::vector<qint64>& keys, quint64 version);
    void forget() { m_valid = false; }

    // For a position that it holds: whether the row is still in the table, and a field of it.
    bool present(qsizetype position) const { return m_present[row(position)] != 0; }
    QString cell(qsizetype position, qsizetype field);
    // A field as the store sent it, UTF-8; empty where the text kept is newer than the bytes.
    std::optional<QByteArrayView> bytes(qsizetype position, qsizetype field) const;

    // The record set's own save of the row at the position, with the values of the fields
    // given; after it the rows answer for the version given.
    void saved(qsizetype position, qint64 key, const std::vector<qsizetype>& fields,
               const std::vector<std::optional<QString>>& values, quint64 version);
    // The record set's own append, which leaves every row it holds as it was.
    void appended(quint64 version) { m_version = version; }

private:
    // Kept: read twice, kept as text. Replaced: kept as text newer than the bytes read, from a
    // save of the record set's own or a read of the row alone.
    enum class CellRead : char { Never, Once, Kept, Replaced };

    std::size_t row(qsizetype position) const {
        return static_cast<std::size_t>(position - m_start);
    }
    std::size_t index(std::size_t row, std::size_t field) const { return row * m_fields + field; }
    QString& keptCell(std::size_t row, std::size_t field);
    void setCell(std::size_t row, std::size_t field, const QString& value);
    void readRow(qint64 key, std::size_t row);
    // Made at their first need: a record set that only appends reads nothing back.
    const std::vector<char>& keepsTextAsSent();
    sqlite3_stmt* blockQuery();
    sqlite3_stmt* wholeQuery();
    SQLite::Statement& rowQuery();
    void copyRow(sqlite3_stmt* query, std::size_t row);

    Database* m_db = nullptr;
    QString m_table;
    QString m_quotedTable;
    QStringList m_fieldNames;
    QString m_selected;  // the fields' names, quoted, as a query lists them
    std::size_t m_fields = 0;
    // Whether a field keeps text just as it is sent (text or no type), field by field.
    std::vector<char> m_keepsTextAsSent;
    sqlite3_stmt* m_blockQuery = nullptr;
    sqlite3_stmt* m_wholeQuery = nullptr;
    SQLite::Statement* m_rowQuery = nullptr;

    qsizetype m_start = 0;
    qsizetype m_rows = 0;
    std::string m_bytes;
    std::vector<std::pair<quint32, quint32>> m_spans;  // offset and length, row by row
    std::vector<CellRead> m_reads;
    std::vector<std::vector<QString>> m_kept;  // field by field, made when needed
    std::vector<char> m_present;
    quint64 m_version = 0;
    bool m_valid = false;
};

}  // namespace platform::db
