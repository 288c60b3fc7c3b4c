#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// What a pass that keeps each change's added text cannot avoid, done by a bare program in plain C
// and SQLite: in one transaction with synchronous FULL, it reads the links, looks at each file,
// and for each that grew reads the bytes it added (up to 64 KiB) and logs the change with its
// date and its text, refreshing the link's length.
class BareKeptPass {
public:
    explicit BareKeptPass(const QString& storePath);
    ~BareKeptPass();
    BareKeptPass(const BareKeptPass&) = delete;
    BareKeptPass& operator=(const BareKeptPass&) = delete;

    void pass();

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_links = nullptr;
    sqlite3_stmt* m_log = nullptr;
    sqlite3_stmt* m_text = nullptr;
    sqlite3_stmt* m_refresh = nullptr;
};

}  // namespace bench
