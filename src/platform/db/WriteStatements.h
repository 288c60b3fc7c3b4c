#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace SQLite {
class Statement;
}

namespace platform::db {

class Database;

// The statements that save a record set's rows, one for each set of fields it writes. They are
// made from the fields the record set opened with and hold until it opens again.
class WriteStatements {
public:
    void open(Database& db, const QString& table, const QStringList& fields);
    void close();

    // Binds the values of the fields, in the order given.
    SQLite::Statement& insert(const std::vector<qsizetype>& fields);
    // Binds the values of the fields, in the order given, then the row's key.
    SQLite::Statement& update(const std::vector<qsizetype>& fields);
    // Binds the row's key.
    SQLite::Statement& remove();

private:
    SQLite::Statement& kept(char kind, const std::vector<qsizetype>& fields);

    Database* m_db = nullptr;
    QString m_table;
    QStringList m_fields;
    QHash<QByteArray, SQLite::Statement*> m_kept;
};

}  // namespace platform::db
