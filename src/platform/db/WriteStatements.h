#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3_stmt;

namespace platform::db {

class Database;

// The statements that save a record set's rows, one for each set of fields it writes. They are
// made from the fields the record set opened with and hold until it opens again. Each comes
// with no values bound; the caller binds all of them, steps it and resets it.
class WriteStatements {
public:
    void open(Database& db, const QString& table, const QStringList& fields);
    void close();

    // Binds the values of the fields, in the order given.
    sqlite3_stmt* insert(const std::vector<qsizetype>& fields);
    // Binds the values of the fields, in the order given, then the row's key.
    sqlite3_stmt* update(const std::vector<qsizetype>& fields);
    // Binds the row's key.
    sqlite3_stmt* remove();

private:
    enum class Kind { Insert, Update, Remove };
    struct Kept {
        Kind kind;
        std::vector<qsizetype> fields;
        sqlite3_stmt* statement;
    };

    sqlite3_stmt* kept(Kind kind, const std::vector<qsizetype>& fields);
    QString sql(Kind kind, const std::vector<qsizetype>& fields) const;

    Database* m_db = nullptr;
    QString m_table;
    QStringList m_fields;
    // A record set writes a few sets of fields, the same ones again and again: finding one
    // compares a few numbers.
    std::vector<Kept> m_kept;
};

}  // namespace platform::db
