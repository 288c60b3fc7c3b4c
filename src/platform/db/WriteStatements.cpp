/*
 * Turns a request to insert, update or remove a row into a raw SQLite statement. Each request
 * looks among the statements already handed out, and only a miss builds the SQL text and asks the
 * database for a statement. Opening must come first, since it supplies the database, table and
 * field names.
 */
#include "platform/db/WriteStatements.h"

#include <algorithm>

#include "platform/db/Database.h"

namespace platform::db {

void WriteStatements::open(Database& db, const QString& table, const QStringList& fields) {
    m_db = &db;
    m_table = table;
    m_fields = fields;
    // Entries are matched by field numbers alone, so one left from another table would be found
    // again.
    m_kept.clear();
}

void WriteStatements::close() {
    m_fields.clear();
    m_kept.clear();
}

sqlite3_stmt* WriteStatements::insert(const std::vector<qsizetype>& fields) {
    return kept(Kind::Insert, fields);
}

sqlite3_stmt* WriteStatements::update(const std::vector<qsizetype>& fields) {
    return kept(Kind::Update, fields);
}

sqlite3_stmt* WriteStatements::remove() {
    return kept(Kind::Remove, {});
}

sqlite3_stmt* WriteStatements::kept(Kind kind, const std::vector<qsizetype>& fields) {
    // Order counts: fields {0, 2} and {2, 0} get separate statements, as their values bind in
    // different places.
    const auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& entry) {
        return entry.kind == kind && entry.fields == fields;
    });
    if (found != m_kept.end()) {
        return found->statement;
    }
    sqlite3_stmt* statement = m_db->rawStatement(sql(kind, fields));
    m_kept.push_back(Kept{kind, fields, statement});
    return statement;
}

QString WriteStatements::sql(Kind kind, const std::vector<qsizetype>& fields) const {
    const QString table = Database::quoted(m_table);
    QStringList names;
    for (const qsizetype field : fields) {
        names << Database::quoted(m_fields[field]);
    }
    switch (kind) {
        case Kind::Remove:
            return QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table);
        case Kind::Update:
            // For fields a and b the join gives "a = ?, b" and the template adds the last "= ?",
            // so the key binds third.
            return QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                .arg(table, names.join(QStringLiteral(" = ?, ")));
        case Kind::Insert:
            break;
    }
    // SQLite's grammar takes no empty column list.
    if (fields.empty()) {
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u','));
}

}  // namespace platform::db
