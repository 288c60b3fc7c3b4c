#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform::db {
class Database;
}

namespace store {

// What an update keeps of the text its file added, in a table of the program's own beside
// `updates`, tied to its update by the update's row id and checked against the update's path,
// stored length and date as the pass wrote them: another program may delete an update and put
// another at its row id, whose text this is not.
struct KeptText {
    enum class Kind { Added, Rewritten };
    Kind kind = Kind::Added;
    // Every byte added (from the old length, or for a rewrite from the file's start), or past
    // kKeptBytes the first and the last half of them, with the count left out between.
    QByteArray text;
    qint64 leftOut = 0;
    // A binary file keeps no bytes, only their count.
    bool binary = false;
    qint64 count = 0;  // the bytes the change stands for, kept or not
    // Why the text could not be read, for the operator; empty when it was.
    QString note;

    bool operator==(const KeptText&) const = default;
};

// What one update keeps at most.
constexpr qint64 kKeptBytes = qint64{64} * 1024;

// The update's fields as the pass writes them, which its kept text is checked against.
struct UpdateStamp {
    QByteArrayView path;
    QByteArrayView dato;
    QByteArrayView tid;
};

// The table's name, as the store knows it.
extern const QString kKeptTextTable;

// Makes the table good inside the write transaction open: made where missing, made anew where
// another program dropped it or changed its form. Returns whether it had to make it.
bool makeKeptTextGood(platform::db::Database& db);

// Keeps the text for the update the pass has just written, inside its transaction.
void keepText(platform::db::Database& db, qint64 updateId, const UpdateStamp& update,
              const KeptText& text);

// Removes every text whose update is gone or is another update now.
void removeTextsWithoutTheirUpdate(platform::db::Database& db);

// The bytes the texts kept hold in all.
qint64 keptTextBytes(platform::db::Database& db);

// Removes the oldest texts until those left hold at most `limit` bytes in all, given the bytes
// they hold now; returns what they hold after. The updates themselves stay.
qint64 trimKeptTexts(platform::db::Database& db, qint64 total, qint64 limit);

// Removes the update's text, as "Remove it" does with the update; nothing where the table was
// never made.
void removeKeptText(platform::db::Database& db, qint64 updateId);

// The text kept for the update at that row id while it is still the update the text was kept
// for; none where there is none, or no table.
std::optional<KeptText> keptTextOf(platform::db::Database& db, qint64 updateId);

}  // namespace store
