#pragma once

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// What a pass cannot avoid, done by a bare program in plain C and SQLite: one connection with
// synchronous FULL, each statement prepared at its first use and kept, as the pass keeps its own.
// Each pass holds the store's write lock from before its first read to its end, as the pass must
// so that no other program writes between its read of a link and its refresh of it.
class BarePass {
public:
    explicit BarePass(const QString& storePath);
    ~BarePass();
    BarePass(const BarePass&) = delete;
    BarePass& operator=(const BarePass&) = delete;

    // Whether a pass holds the write lock: always but for the floor row that says what it costs.
    enum class WriteLock { Held, NotHeld };

    // Reads each link's row id, path and stored length and looks at its file as it comes;
    // returns how many changed.
    long long unchangedOnOneThread(WriteLock lock = WriteLock::Held);
    // Reads the links, then looks at the files on as many threads, each its share of them.
    long long unchangedOnThreads(int threads);
    // Reads the links, then looks at the files on the threads of Qt's pool, which keeps them
    // between passes, by its own call that shares the work among them.
    long long unchangedOnQtPool();
    // Reads the links with their descriptions, looks at each file, logs each change with the
    // file's date and refreshes its length, in one transaction.
    void everyFileChanged();
    // As another program would make every file look changed: on this connection, not the pass's.
    void markAllChanged();

private:
    void readLinks(bool withDescriptions);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_links = nullptr;
    sqlite3_stmt* m_linksWithDescriptions = nullptr;
    sqlite3_stmt* m_log = nullptr;
    sqlite3_stmt* m_refresh = nullptr;
    std::vector<qint64> m_keys;
    std::vector<std::string> m_descriptions;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_storedLengths;
    std::vector<long long> m_lengths;
};

}  // namespace bench
