/*
 * Keeps the texts of updates in a table of their own, one row per update id. Each row also holds
 * the update's path, dato and tid; reading and clean-up compare them with the updates table, so a
 * text whose update has changed or gone is not returned, and the clean-up deletes it. Writing,
 * measuring and clean-up need the table to be there, while removeKeptText and keptTextOf look for
 * it first. The sum from keptTextBytes is in the unit that trimKeptTexts counts down.
 */
#include "store/KeptText.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "platform/db/Database.h"
#include "store/OwnTable.h"
#include "store/Schema.h"

namespace store {

namespace {

using platform::db::Database;
using platform::db::Query;
using platform::db::sqliteCall;

// As an INTEGER PRIMARY KEY, update_id is the row id itself, so an update has at most one text and
// walking by id needs no sorting.
const QString kCreate = QStringLiteral(
    "CREATE TABLE morvick_kept_text (update_id INTEGER PRIMARY KEY, path BLOB NOT NULL, "
    "dato BLOB NOT NULL, tid BLOB NOT NULL, kind TEXT NOT NULL, kept BLOB NOT NULL, "
    "left_out INTEGER NOT NULL, is_binary INTEGER NOT NULL, byte_count INTEGER NOT NULL, "
    "note TEXT NOT NULL)");

// The kinds as the table keeps them.
constexpr char kAdded[] = "added";
constexpr char kRewritten[] = "rewritten";

// The text's update still stands at its row id, as the pass wrote it: compared as bytes, so
// that a field another program wrote in another type or form does not pass.
QString stillItsUpdate(const QString& text) {
    // %2 is the kept row's name in the outer statement: the table in the DELETE, the alias k in
    // the read. A NULL field in the update equals nothing, so its text does not pass.
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM %1 u WHERE u.rowid = %2.update_id AND "
               "CAST(u.%3 AS BLOB) = %2.path AND CAST(u.%4 AS BLOB) = %2.dato AND "
               "CAST(u.%5 AS BLOB) = %2.tid)")
        .arg(Database::quoted(table::updates), text, Database::quoted(field::path),
             Database::quoted(field::dato), Database::quoted(field::tid));
}

void bindBytes(SQLite::Statement& statement, int index, QByteArrayView bytes) {
    // A blob of no bytes, never NULL: an empty field matches an empty field.
    static const char none = 0;
    // SQLite binds a null pointer as NULL even at length 0, and the NOT NULL columns would refuse
    // that.
    statement.bind(index, bytes.isEmpty() ? &none : bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// The statements here spell this name out, so a new name must reach them and kCreate too.
const QString kKeptTextTable = QStringLiteral("morvick_kept_text");

bool makeKeptTextGood(Database& db) {
    return makeOwnTableGood(db, kKeptTextTable, kCreate);
}

void keepText(Database& db, qint64 updateId, const UpdateStamp& update, const KeptText& text) {
    sqliteCall(QStringLiteral("Cannot keep the text of an update"), [&] {
        const Query insert = db.prepared(QStringLiteral(
            "INSERT OR REPLACE INTO morvick_kept_text (update_id, path, dato, tid, kind, kept, "
            "left_out, is_binary, byte_count, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        insert->bind(1, static_cast<int64_t>(updateId));
        bindBytes(*insert, 2, update.path);
        bindBytes(*insert, 3, update.dato);
        bindBytes(*insert, 4, update.tid);
        // Both names are static arrays that outlive the statement, so SQLite may use them in
        // place.
        insert->bindNoCopy(5, text.kind == KeptText::Kind::Added ? kAdded : kRewritten);
        bindBytes(*insert, 6, text.text);
        insert->bind(7, static_cast<int64_t>(text.leftOut));
        insert->bind(8, text.binary ? 1 : 0);
        insert->bind(9, static_cast<int64_t>(text.count));
        if (text.note.isEmpty()) {
            insert->bindNoCopy(10, "");
        } else {
            // This bind must copy: the temporary string is gone before exec() runs.
            insert->bind(10, text.note.toStdString());
        }
        insert->exec();
    });
}

void removeTextsWithoutTheirUpdate(Database& db) {
    // EXISTS gives 0 or 1, never NULL, so NOT also catches rows whose update has a NULL field.
    db.exec(QStringLiteral("DELETE FROM morvick_kept_text WHERE NOT %1")
                .arg(stillItsUpdate(kKeptTextTable)));
}

qint64 keptTextBytes(Database& db) {
    return sqliteCall(QStringLiteral("Cannot read the kept text"), [&] {
        // length() of a blob reads no more than its size.
        const Query sum =
            db.prepared(QStringLiteral("SELECT total(length(kept)) FROM morvick_kept_text"));
        // total() gives one row even for an empty table, with 0.0 where sum() would give NULL.
        sum->executeStep();
        return static_cast<qint64>(sum->getColumn(0).getDouble());
    });
}

qint64 trimKeptTexts(Database& db, qint64 total, qint64 limit) {
    if (total <= limit) {
        return total;
    }
    return sqliteCall(QStringLiteral("Cannot make room for the kept text"), [&] {
        // The oldest first, as far as they must go.
        std::optional<qint64> last;
        {
            const Query oldest = db.prepared(QStringLiteral(
                "SELECT update_id, length(kept) FROM morvick_kept_text ORDER BY update_id"));
            // With texts of 40, 30 and 50 bytes and a limit of 60, total goes from 120 to 80 to
            // 50; the loop stops there with last at the second id.
            while (total > limit && oldest->executeStep()) {
                last = oldest->getColumn(0).getInt64();
                total -= oldest->getColumn(1).getInt64();
            }
        }
        if (last) {
            // The walk went up by id, so this range holds just the rows whose lengths were taken
            // off.
            const Query remove =
                db.prepared(QStringLiteral("DELETE FROM morvick_kept_text WHERE update_id <= ?"));
            remove->bind(1, static_cast<int64_t>(*last));
            remove->exec();
        }
        // A total passed in below the real sum can fall under zero: 10 less a text of 50 gives
        // -40, returned as 0.
        return std::max<qint64>(total, 0);
    });
}

void removeKeptText(Database& db, qint64 updateId) {
    // Preparing the DELETE would fail without the table, and then there is no text to remove.
    if (!db.tableExists(kKeptTextTable)) {
        return;
    }
    sqliteCall(QStringLiteral("Cannot remove the text of an update"), [&] {
        const Query remove =
            db.prepared(QStringLiteral("DELETE FROM morvick_kept_text WHERE update_id = ?"));
        remove->bind(1, static_cast<int64_t>(updateId));
        remove->exec();
    });
}

std::optional<KeptText> keptTextOf(Database& db, qint64 updateId) {
    if (!db.tableExists(kKeptTextTable)) {
        return std::nullopt;
    }
    return sqliteCall(QStringLiteral("Cannot read the text of an update"), [&] {
        const Query read = db.prepared(
            QStringLiteral("SELECT kind, kept, left_out, is_binary, byte_count, note FROM "
                           "morvick_kept_text k WHERE update_id = ? AND %1")
                .arg(stillItsUpdate(QStringLiteral("k"))));
        read->bind(1, static_cast<int64_t>(updateId));
        // No row means either that no text was kept or that the update no longer matches its
        // stamp.
        if (!read->executeStep()) {
            return std::optional<KeptText>();
        }
        const QString kind = QString::fromUtf8(read->getColumn(0).getText());
        // A row in a form the pass does not write stands for no text.
        if (kind != QLatin1String(kAdded) && kind != QLatin1String(kRewritten)) {
            return std::optional<KeptText>();
        }
        // The bytes first, then their count, as SQLite asks.
        const SQLite::Column bytes = read->getColumn(1);
        // The pointer belongs to the statement's current row, so QByteArray takes its copy before
        // any further step. An empty blob comes as a null pointer with size 0, which makes an
        // empty array.
        const auto* data = static_cast<const char*>(bytes.getBlob());
        KeptText kept{.kind = kind == QLatin1String(kAdded) ? KeptText::Kind::Added
                                                            : KeptText::Kind::Rewritten,
                      .text = QByteArray(data, bytes.getBytes()),
                      .leftOut = read->getColumn(2).getInt64(),
                      .binary = read->getColumn(3).getInt() != 0,
                      .count = read->getColumn(4).getInt64(),
                      .note = QString::fromUtf8(read->getColumn(5).getText())};
        return std::optional<KeptText>(std::move(kept));
    });
}

}  // namespace store
