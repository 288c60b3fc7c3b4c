#include "store/Store.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "platform/system/Places.h"
#include "store/Schema.h"

namespace store {

namespace {

struct TableDefinition {
    QString name;
    QStringList fields;
    // The single record a table of options or flags holds, made when it is missing.
    QStringList firstValues;
};

// The check interval 12 hours, pop-up and beep on: what the settings window shows at first.
const TableDefinition kTables[] = {
    {table::link, {field::Desc, field::path, field::dato, field::tid}, {}},
    {table::updates, {field::desc, field::path, field::dato, field::tid}, {}},
    {table::ops,
     {field::SE, field::pou, field::bou},
     {QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("1")}},
    {table::temp, {field::ny}, {flag::noNewUpdates}},
};

using platform::db::Database;

QString reasonOf(const platform::Error& error) {
    switch (error.sqliteCode() & 0xff) {
        case SQLITE_NOTADB:
            return QStringLiteral("the file is not a database.");
        case SQLITE_CORRUPT:
            return QStringLiteral("the file is damaged.");
        case SQLITE_READONLY:
            return QStringLiteral("the file or its folder cannot be written.");
        case SQLITE_CANTOPEN:
            return QStringLiteral("the file or its folder cannot be opened for writing.");
        case SQLITE_PERM:
            return QStringLiteral("permission is denied.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("another program keeps it locked.");
        case SQLITE_FULL:
            return QStringLiteral("the disk is full.");
        default:
            return error.message();
    }
}

[[noreturn]] void fail(const QString& path, const QString& reason, int code = 0) {
    throw StoreError(
        QStringLiteral("The store \"%1\" cannot be used: %2\n\nThe file was left as it is.")
            .arg(QDir::toNativeSeparators(path), reason),
        code);
}

QString createSql(const TableDefinition& table) {
    QStringList columns;
    for (const QString& name : table.fields) {
        columns << Database::quoted(name) + QStringLiteral(" TEXT");
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(Database::quoted(table.name), columns.join(u", "));
}

QString insertSql(const TableDefinition& table) {
    QStringList names;
    QStringList values;
    for (qsizetype i = 0; i < table.fields.size(); ++i) {
        names << Database::quoted(table.fields[i]);
        values << QLatin1Char('\'') + table.firstValues[i] + QLatin1Char('\'');
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(Database::quoted(table.name), names.join(u", "), values.join(u", "));
}

bool hasRecord(Database& db, const QString& name) {
    return platform::db::sqliteCall(QStringLiteral("Cannot read table %1").arg(name), [&] {
        const platform::db::Query held =
            db.prepared(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(Database::quoted(name)));
        SQLite::Statement& query = *held;
        return query.executeStep();
    });
}

// Makes what is missing; returns whether anything was.
bool completeSchema(Database& db, const QString& path) {
    bool changed = false;
    for (const TableDefinition& table : kTables) {
        if (!db.tableExists(table.name)) {
            db.exec(createSql(table));
            changed = true;
        } else {
            QStringList present;
            for (const QString& column : db.columnNames(table.name)) {
                present << column.toCaseFolded();
            }
            for (const QString& name : table.fields) {
                if (!present.contains(name.toCaseFolded())) {
                    fail(path, QStringLiteral("its table \"%1\" has no field \"%2\".")
                                   .arg(table.name, name));
                }
            }
        }
        if (!table.firstValues.isEmpty() && !hasRecord(db, table.name)) {
            db.exec(insertSql(table));
            changed = true;
        }
    }
    return changed;
}

}  // namespace

QString storePath() {
    return platform::storeBase() + QStringLiteral("taskerel/morvick30/data.mdb");
}

std::unique_ptr<Database> openStore(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        fail(path, QStringLiteral("it is not a file."));
    }
    const bool creating = !info.exists();
    if (creating && !QDir().mkpath(info.absolutePath())) {
        throw StoreError(
            QStringLiteral("The store \"%1\" cannot be made: its folder cannot be created.")
                .arg(QDir::toNativeSeparators(path)));
    }

    std::unique_ptr<Database> db;
    try {
        db = std::make_unique<Database>(path, creating ? Database::OpenMode::CreateIfMissing
                                                       : Database::OpenMode::ExistingOnly);
        // Reading the schema is the first touch of the file: a file that is not a database
        // fails here, before anything is written.
        db->tableExists(table::link);
        if (db->isReadOnly()) {
            fail(path, QStringLiteral("the file cannot be written."), SQLITE_READONLY);
        }
        // Each save needs a journal beside the store, so its folder must take new files.
        if (!QFileInfo(info.absolutePath()).isWritable()) {
            fail(path, QStringLiteral("its folder cannot be written."), SQLITE_READONLY);
        }
        db->beginImmediate();
        if (completeSchema(*db, path)) {
            db->commit();
        } else {
            db->rollback();
        }
    } catch (const StoreError&) {
        throw;
    } catch (const platform::Error& error) {
        fail(path, reasonOf(error), error.sqliteCode());
    }
    return db;
}

}  // namespace store
