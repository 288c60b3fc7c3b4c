#include "store/Store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/Database.h"
#include "platform/system/StoreFolder.h"
#include "store/Schema.h"

namespace store {

namespace {

// One table the store needs: its name, its fields and the record it must hold.
struct TableDefinition {
    QString name;
    QStringList fields;
    // The single record a table of options or flags holds, made when it is missing.
    QStringList firstValues;
    // What the program appends, field by field: the same record twice, as the log holds a
    // link once for each change, and one with every field empty that may be empty.
    std::vector<QStringList> appended;
    // What the program's edits write into these fields.
    QStringList editedFields;
    std::vector<QStringList> edited;
};

// Stands for a path of this system in the records tried: the store's own.
const QString kPathMark = QStringLiteral("<path>");
// A file's date and time, in the form the program writes it.
const QString kDateTime = QStringLiteral("01/01/26 00:00:00");
// The store's place under its base folder.
const QString kStoreInBase = QStringLiteral("taskerel/morvick30/data.mdb");

// The first options are the check interval 12 hours, pop-up and beep on: what the settings
// window shows at first.
const TableDefinition kTables[] = {
    {table::link,
     {field::Desc, field::path, field::dato, field::tid},
     {},
     {{QStringLiteral("Board news"), kPathMark, QStringLiteral("1234"), kDateTime},
      {QStringLiteral("Board news"), kPathMark, QStringLiteral("1234"), kDateTime},
      {QString(), kPathMark, QString(), QString()}},
     {field::Desc, field::dato},
     {{QString(), QStringLiteral("0")}, {QStringLiteral("News"), QStringLiteral("98765")}}},
    {table::updates,
     {field::desc, field::path, field::dato, field::tid},
     {},
     {{QStringLiteral("Board news"), kPathMark, QStringLiteral("1234"), kDateTime},
      {QStringLiteral("Board news"), kPathMark, QStringLiteral("1234"), kDateTime},
      {QString(), kPathMark, QString(), QString()}},
     {},
     {}},
    {table::ops,
     {field::SE, field::pou, field::bou},
     {QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("1")},
     {},
     {field::SE, field::pou, field::bou},
     {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
      {QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("2")}}},
    {table::temp,
     {field::ny},
     {flag::noNewUpdates},
     {},
     {field::ny},
     {{flag::newUpdates}, {flag::noNewUpdates}}},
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

QStringList quotedNames(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) {
        quoted << Database::quoted(name);
    }
    return quoted;
}

QString insertSql(const TableDefinition& table) {
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(Database::quoted(table.name), quotedNames(table.fields).join(u", "),
             QStringList(table.fields.size(), QStringLiteral("?")).join(u", "));
}

// The field a refusal of the store is about: one that SQLite's message names, as
// "table.field" or as a word of a constraint.
QString fieldNamedIn(const QString& message, const QString& table, const QStringList& fields) {
    for (const QString& name : fields) {
        if (message.contains(table + u'.' + name, Qt::CaseInsensitive)) {
            return name;
        }
    }
    for (const QString& name : fields) {
        const QRegularExpression word(
            QStringLiteral("(^|[^\\w])%1($|[^\\w])").arg(QRegularExpression::escape(name)),
            QRegularExpression::CaseInsensitiveOption);
        if (word.match(message).hasMatch()) {
            return name;
        }
    }
    return QString();
}

// One of the program's own writes to a table, its values bound, then the key of the row it
// edits, if any. A table that refuses it cannot keep what the program writes, so the store is
// refused, naming the table and, where SQLite names it, the field. Returns the key of the row
// written.
qint64 tryWrite(Database& db, const QString& path, const QString& table, const QString& sql,
                const QStringList& values, std::optional<qint64> key = std::nullopt) {
    try {
        SQLite::Statement statement(db.handle(), sql.toStdString());
        for (int i = 0; i < values.size(); ++i) {
            statement.bind(i + 1, values[i].toStdString());
        }
        if (key) {
            statement.bind(static_cast<int>(values.size()) + 1, static_cast<int64_t>(*key));
        }
        statement.exec();
        return db.handle().getLastInsertRowid();
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode();
        const QString message = QString::fromUtf8(e.what());
        if (code != SQLITE_CONSTRAINT && code != SQLITE_MISMATCH && code != SQLITE_ERROR) {
            throw platform::Error(message, e.getExtendedErrorCode());
        }
        const QString field = fieldNamedIn(message, table, db.columnNames(table));
        const QString where =
            field.isEmpty() ? QString() : QStringLiteral(" in field \"%1\"").arg(field);
        fail(path,
             QStringLiteral("its table \"%1\" refuses what the program writes%2 (%3).")
                 .arg(table, where, message),
             e.getExtendedErrorCode());
    }
}

std::optional<qint64> firstKey(Database& db, const QString& table) {
    return platform::db::sqliteCall(QStringLiteral("Cannot read table %1").arg(table), [&] {
        const platform::db::Query query =
            db.prepared(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1")
                            .arg(Database::quoted(table)));
        return query->executeStep() ? std::optional<qint64>(query->getColumn(0).getInt64())
                                    : std::nullopt;
    });
}

// Makes what is missing; returns whether anything was.
bool completeSchema(Database& db, const QString& path) {
    bool changed = false;
    for (const TableDefinition& table : kTables) {
        if (!db.tableExists(table.name)) {
            // A view or an index of that name is no table, and holds the name a table needs.
            if (const QString kind = db.nonTableNamed(table.name); !kind.isEmpty()) {
                const bool vowel = QStringLiteral("aeiou").contains(kind.front());
                fail(path, QStringLiteral("its \"%1\" is %2 %3, not a table.")
                               .arg(table.name, vowel ? QStringLiteral("an") : QStringLiteral("a"),
                                    kind));
            }
            db.exec(createSql(table));
            changed = true;
        } else {
            const QStringList present = db.columnNames(table.name);
            for (const QString& name : table.fields) {
                const bool found = std::any_of(
                    present.begin(), present.end(),
                    [&](const QString& column) { return platform::db::sameName(column, name); });
                if (!found) {
                    fail(path, QStringLiteral("its table \"%1\" has no field \"%2\".")
                                   .arg(table.name, name));
                }
            }
        }
        if (!table.firstValues.isEmpty() && !firstKey(db, table.name)) {
            tryWrite(db, path, table.name, insertSql(table), table.firstValues);
            changed = true;
        }
    }
    return changed;
}

// Writes each table as the program will, then undoes it: a table that takes the program's
// records today takes them at every pass and every save.
void probeWrites(Database& db, const QString& path) {
    const QString storeText = QDir::toNativeSeparators(path);
    const auto probe = platform::db::sqliteCall(QStringLiteral("Store command failed"), [&] {
        return std::make_unique<SQLite::Savepoint>(db.handle(), "probe");
    });
    for (const TableDefinition& table : kTables) {
        std::optional<qint64> edited = firstKey(db, table.name);
        for (QStringList values : table.appended) {
            values.replaceInStrings(kPathMark, storeText);
            edited = tryWrite(db, path, table.name, insertSql(table), values);
        }
        if (!edited || table.edited.empty()) {
            continue;
        }
        const QString update =
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                .arg(Database::quoted(table.name), quotedNames(table.editedFields).join(u" = ?, "));
        for (const QStringList& values : table.edited) {
            tryWrite(db, path, table.name, update, values, edited);
        }
    }
    platform::db::sqliteCall(QStringLiteral("Store command failed"), [&] { probe->rollback(); });
}

void tryWritesUnlessFull(Database& db, const QString& path, bool completed) {
    try {
        probeWrites(db, path);
    } catch (const platform::Error& error) {
        // A full disk leaves no room to try the writes, and says nothing of the tables: the
        // store is taken as it is, the windows can still show it, and each pass says what
        // stops it until there is room again.
        if (completed || (error.sqliteCode() & 0xff) != SQLITE_FULL) {
            throw;
        }
    }
}

}  // namespace

void tryTheProgramsWrites(Database& db, const QString& path) {
    try {
        db.beginImmediate();
        try {
            tryWritesUnlessFull(db, path, false);
        } catch (...) {
            db.rollback();
            throw;
        }
        db.rollback();
    } catch (const StoreError&) {
        throw;
    } catch (const platform::Error& error) {
        fail(path, reasonOf(error), error.sqliteCode());
    }
}

QString storePath() {
    return platform::storeBase() + kStoreInBase;
}

QString storePathForHelp() {
    return platform::storeBaseForHelp() + kStoreInBase;
}

std::unique_ptr<Database> openStore(const QString& path, WritesTried when) {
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
        const bool completed = completeSchema(*db, path);
        // What the store was given is tried in the same transaction, so that a store that
        // refuses the writes is left as it was.
        if (completed || when == WritesTried::Now) {
            tryWritesUnlessFull(*db, path, completed);
        }
        if (completed) {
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
