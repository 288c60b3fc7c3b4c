#include "platform/db/WriteStatements.h"

#include "platform/db/Database.h"

namespace platform::db {

void WriteStatements::open(Database& db, const QString& table, const QStringList& fields) {
    m_db = &db;
    m_table = table;
    m_fields = fields;
    m_kept.clear();
}

void WriteStatements::close() {
    m_fields.clear();
    m_kept.clear();
}

SQLite::Statement& WriteStatements::insert(const std::vector<qsizetype>& fields) {
    return kept('+', fields);
}

SQLite::Statement& WriteStatements::update(const std::vector<qsizetype>& fields) {
    return kept('=', fields);
}

SQLite::Statement& WriteStatements::remove() {
    return kept('-', {});
}

SQLite::Statement& WriteStatements::kept(char kind, const std::vector<qsizetype>& fields) {
    // The kind of statement, then one mark for each field: written or not.
    QByteArray signature(m_fields.size() + 1, '.');
    signature[0] = kind;
    for (const qsizetype field : fields) {
        signature[field + 1] = 'x';
    }
    if (SQLite::Statement* known = m_kept.value(signature)) {
        return *known;
    }
    const QString table = Database::quoted(m_table);
    QStringList names;
    for (const qsizetype field : fields) {
        names << Database::quoted(m_fields[field]);
    }
    QString sql;
    if (kind == '-') {
        sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table);
    } else if (kind == '=') {
        sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                  .arg(table, names.join(QStringLiteral(" = ?, ")));
    } else if (fields.empty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    } else {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(u','),
                       QStringList(names.size(), QStringLiteral("?")).join(u','));
    }
    SQLite::Statement& statement = m_db->statement(sql);
    m_kept.insert(signature, &statement);
    return statement;
}

}  // namespace platform::db
