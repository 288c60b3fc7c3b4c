#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Database.h"

namespace SQLite {
class Statement;
}

namespace platform::db {

// The rows of one record set: their keys, and their fields as the store keeps them, read ahead
// in blocks. The keys are the record set's own (the table's as of its opening, plus its own
// appends); the fields read answer only while the table's version is the one they were read at.
class TableRows {
public:
    // How many rows one read of the store takes ahead; 0 keeps the whole table.
    void setReadAhead(qsizetype rows) { m_readAhead = rows; }
    bool keepsWholeTable() const { return m_readAhead == 0; }

    // Takes the table's last key, so that the keys up to it are read at their first need and a
    // table of a million rows opens as fast as one of ten. Fields, in this order, are those
    // the record set opened with.
    void open(Database& db, const QString& table, const QStringList& fields);
    void close();

    qsizetype count() { return static_cast<qsizetype>(keys().size()); }
    qint64 key(qsizetype position) { return keys()[static_cast<std::size_t>(position)]; }
    bool isEmpty() const;
    // Takes the table's keys as they stand now; the fields read stay while nothing changed.
    void requery();
    // The same, from a walk over the whole table in row id order that reads other fields too
    // and gives back the keys it met: one look at the table for both.
    void requeryFrom(const std::function<std::vector<qint64>()>& walk);

    // Whether the row at the position is still in the table, reading it as needed with the
    // field given; its fields are then held until the next read, save or delete. Blocks read
    // only the fields asked for, so that a walk over two fields reads no others.
    bool present(qsizetype position, std::optional<qsizetype> field = std::nullopt);
    QByteArrayView bytes(qsizetype position, qsizetype field) const;

    // The record set's own saves of the fields given, in field order, with their values (by
    // field, UTF-8 or bytes as they are). An edit reads the saved row back as the store keeps it.
    using Values = std::vector<std::optional<std::string>>;
    void insert(const std::vector<qsizetype>& fields, const Values& values);
    // False when the row is no longer in the table.
    bool update(qsizetype position, const std::vector<qsizetype>& fields, const Values& values);
    bool remove(qsizetype position);

private:
    const std::vector<qint64>& keys();
    // Reads the keys up to the one given, then those of the rows appended here since.
    void readKeys(std::optional<qint64> lastKey);
    void readKeysWithRows();
    bool holds(qsizetype position, quint64 version) const;
    void fill(qsizetype start, qsizetype end, quint64 version);
    void startRows(qsizetype start, std::size_t rows);
    // Copies the fields held from a row of a query of heldColumns().
    void copyRow(SQLite::Statement& query, std::size_t row);
    QString heldColumns() const;
    SQLite::Statement& saveStatement(bool adding, const std::vector<qsizetype>& fields);
    QString saveSql(bool adding, const std::vector<qsizetype>& fields) const;
    // Runs a save and, where this save alone changed the table, reads the saved row back;
    // false when there was no row to save.
    bool save(SQLite::Statement& statement, const std::vector<qsizetype>& fields,
              const Values& values, std::optional<qsizetype> position);

    Database* m_db = nullptr;
    QString m_table;
    QString m_quotedTable;
    QStringList m_fields;
    std::vector<char> m_wanted;  // by field: asked for since the opening
    const TableVersion* m_version = nullptr;
    qsizetype m_readAhead = 1024;  // a walk costs one query per block, not one per move

    // The statements of the cache that save each set of fields, and the one that reads a
    // saved row back with the fields held.
    struct Save {
        bool adding;
        std::vector<qsizetype> fields;
        SQLite::Statement* statement;
    };
    std::vector<Save> m_saves;
    SQLite::Statement* m_readBack = nullptr;

    std::vector<qint64> m_keys;
    bool m_keysRead = false;
    bool m_keysWhole = false;  // every key of the table when they were read
    quint64 m_keysVersion = 0;
    // Until the keys are read: the last key at the opening (none for a table that was empty),
    // and the keys of the rows appended here since.
    std::optional<qint64> m_lastKeyAtOpen;
    std::vector<qint64> m_appendedEarly;

    // The fields held, for the positions from m_start on, as read at m_rowsVersion.
    std::vector<qsizetype> m_held;
    qsizetype m_start = 0;
    qsizetype m_rows = 0;
    std::string m_bytes;
    std::vector<std::pair<quint32, quint32>> m_spans;  // offset and length, cell by cell
    std::vector<char> m_present;
    quint64 m_rowsVersion = 0;
    bool m_rowsValid = false;
};

}  // namespace platform::db
