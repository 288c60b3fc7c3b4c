#pragma once

#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/Database.h"

namespace testsupport {

using Row = QStringList;

// A fresh store in a temporary folder, with helpers to fill its tables and read them back
// through plain SQL, apart from the record sets under test.
class StoreFixture {
public:
    StoreFixture();

    QString folder() const { return m_dir.path(); }
    QString storeFile() const { return m_dir.filePath(QStringLiteral("data.mdb")); }
    platform::db::Database& db() { return *m_db; }

    // Inserts one row; values in the order of the given fields.
    void insert(const QString& table, const QStringList& fields, const QStringList& values);
    void addLink(const QString& desc, const QString& path, const QString& dato,
                 const QString& tid = QStringLiteral("01/01/26 00:00:00"));
    void setOption(const QString& field, const QString& value);
    // Plain SQL that writes the named table, as another window's record set would; the record
    // sets on it see the change as they see any other.
    void exec(const QString& table, const QString& sql);
    // Plain SQL run by another program, through a connection of its own that waits for nobody.
    void byAnotherProgram(const QString& sql) const;
    // Makes the program give up on a store held by another program after a few milliseconds
    // instead of its usual wait, so that a test of it runs quickly.
    void waitBriefly();
    // The same, after the given time: long enough to see what the windows do while they wait.
    void waitAtMost(int milliseconds);
    std::vector<Row> rows(const QString& table, const QStringList& fields);
    QString single(const QString& table, const QString& field);

    // A real file of the given length inside the fixture's folder.
    QString makeFile(const QString& name, qint64 length, char fill = 'x');

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::db::Database> m_db;
};

QString integrityCheck(platform::db::Database& db);

// Another program that holds the whole store, neither read nor written by anyone else, until
// this goes.
class StoreHolder {
public:
    explicit StoreHolder(const QString& storeFile);
    ~StoreHolder();
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;

private:
    std::unique_ptr<SQLite::Database> m_other;
};

// Another program's hold on the whole store, let go after the given time by a timer of the
// GUI thread: only a thread that goes on handling events meanwhile lets it go in time.
class HoldLetGoLater {
public:
    HoldLetGoLater(const QString& storeFile, int milliseconds)
        : m_holder(std::in_place, storeFile) {
        QTimer::singleShot(milliseconds, &m_timers, [this] { m_holder.reset(); });
    }
    bool isHeld() const { return m_holder.has_value(); }

private:
    QObject m_timers;
    std::optional<StoreHolder> m_holder;
};

}  // namespace testsupport
