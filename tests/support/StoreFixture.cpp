/*
 * Builds a real store in a temporary folder and plays the other programs that write to it or lock
 * it. The fixture's helpers share one connection, m_db, while byAnotherProgram and StoreHolder
 * open connections of their own to the same file, so SQLite's locking applies between them. Where
 * insert, setOption and rows build SQL, names go in through Database::quoted and values are bound.
 */
#include "support/StoreFixture.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QtTest>

#include "store/Store.h"

namespace testsupport {

using platform::db::Database;

StoreFixture::StoreFixture() {
    if (!m_dir.isValid()) {
        qFatal("no temporary folder");
    }
    m_db = store::openStore(storeFile());
}

void StoreFixture::insert(const QString& table, const QStringList& fields,
                          const QStringList& values) {
    QStringList names;
    QStringList marks;
    for (const QString& field : fields) {
        names << Database::quoted(field);
        marks << QStringLiteral("?");
    }
    // Two fields give two quoted names and VALUES (?,?), so the marks always match the fields, not
    // the values.
    const platform::db::Query held =
        m_db->prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(Database::quoted(table), names.join(u','), marks.join(u',')));
    SQLite::Statement& statement = *held;
    // SQLite numbers parameters from 1, so values[0] goes to parameter 1. A value beyond the last
    // mark makes bind throw.
    for (int i = 0; i < values.size(); ++i) {
        statement.bind(i + 1, values[i].toStdString());
    }
    statement.exec();
}

void StoreFixture::addLink(const QString& desc, const QString& path, const QString& dato,
                           const QString& tid) {
    insert(QStringLiteral("link"),
           {QStringLiteral("Desc"), QStringLiteral("path"), QStringLiteral("dato"),
            QStringLiteral("tid")},
           {desc, path, dato, tid});
}

void StoreFixture::setOption(const QString& field, const QString& value) {
    // There is no WHERE, so each row of ops takes the value.
    const platform::db::Query held =
        m_db->prepared(QStringLiteral("UPDATE ops SET %1 = ?").arg(Database::quoted(field)));
    SQLite::Statement& statement = *held;
    statement.bind(1, value.toStdString());
    statement.exec();
}

void StoreFixture::exec(const QString& /*table*/, const QString& sql) {
    m_db->exec(sql);
}

void StoreFixture::byAnotherProgram(const QString& sql) const {
    // Without the create flag, a missing file throws instead of becoming an empty database.
    SQLite::Database other(storeFile().toStdString(), SQLite::OPEN_READWRITE);
    other.exec(sql.toStdString());
}

void StoreFixture::waitBriefly() {
    waitAtMost(20);
}

void StoreFixture::waitAtMost(int milliseconds) {
    // The timeout belongs to this connection and replaces its earlier busy handler until set
    // again.
    sqlite3_busy_timeout(m_db->handle().getHandle(), milliseconds);
}

std::vector<Row> StoreFixture::rows(const QString& table, const QStringList& fields) {
    QStringList names;
    for (const QString& field : fields) {
        names << Database::quoted(field);
    }
    const platform::db::Query held =
        m_db->prepared(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                           .arg(names.join(u','), Database::quoted(table)));
    SQLite::Statement& query = *held;
    std::vector<Row> result;
    while (query.executeStep()) {
        Row row;
        for (int i = 0; i < fields.size(); ++i) {
            // A NULL column reads as empty text, the same as a stored empty string.
            row << QString::fromUtf8(query.getColumn(i).getText());
        }
        result.push_back(row);
    }
    return result;
}

QString StoreFixture::single(const QString& table, const QString& field) {
    const auto all = rows(table, {field});
    // With no row the result is "<0 rows>", so a failed comparison shows the count and front() is
    // never called on an empty list.
    return all.size() == 1 ? all.front().front() : QStringLiteral("<%1 rows>").arg(all.size());
}

QString StoreFixture::makeFile(const QString& name, qint64 length, char fill) {
    const QString path = m_dir.filePath(name);
    // The name may include subfolders, which must exist before the file can be opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write a test file");
    }
    file.write(QByteArray(length, fill));
    return path;
}

QString integrityCheck(Database& db) {
    const platform::db::Query held = db.prepared(QStringLiteral("PRAGMA integrity_check"));
    SQLite::Statement& query = *held;
    // A sound database gives the single row "ok"; otherwise this returns just the first problem
    // reported.
    query.executeStep();
    return QString::fromUtf8(query.getColumn(0).getText());
}

StoreHolder::StoreHolder(const QString& storeFile)
    : m_other(std::make_unique<SQLite::Database>(storeFile.toStdString(), SQLite::OPEN_READWRITE)) {
    // EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first read or write.
    m_other->exec("BEGIN EXCLUSIVE");
}

StoreHolder::~StoreHolder() {
    m_other->exec("ROLLBACK");
}

}  // namespace testsupport
