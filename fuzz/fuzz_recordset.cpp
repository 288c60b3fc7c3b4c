// A record set over a table that another program filled with values of any SQLite type and
// size: integers, reals, text with NULs or bytes that are not UTF-8, blobs, NULL, in columns
// of any declared type. Every field reads as the text SQLite gives for it, at every read, in
// every read-ahead, also after edits and appends of the record set itself.
#include <SQLiteCpp/Database.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

namespace {

using platform::db::Database;
using platform::db::Recordset;

// SQLite derives a column's affinity from these words, so a value may be converted when stored:
// the text "12" becomes an integer in an INTEGER column. VARCHAR(5) acts as TEXT, and its length
// is not enforced.
constexpr const char* kDeclaredTypes[] = {"",     "TEXT",    "INTEGER",   "REAL",
                                          "BLOB", "NUMERIC", "VARCHAR(5)"};

void check(bool condition) {
    if (!condition) {
        // Traps instead of using assert, so the checks also hold in builds with NDEBUG; the fuzzer
        // sees the crash and keeps the input.
        __builtin_trap();
    }
}

std::string consumeBytes(FuzzedDataProvider& input) {
    // The length is drawn first; if fewer bytes remain, the string is just shorter. NUL bytes are
    // kept.
    return input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 300));
}

// One cell bound with the SQLite type the input picks.
void bindCell(sqlite3_stmt* insert, int index, FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
            sqlite3_bind_null(insert, index);
            break;
        case 1:
            sqlite3_bind_int64(insert, index, input.ConsumeIntegral<sqlite3_int64>());
            break;
        case 2:
            sqlite3_bind_double(insert, index, input.ConsumeFloatingPoint<double>());
            break;
        case 3: {
            const std::string text = consumeBytes(input);
            // The size is passed so that text after a NUL is bound too. SQLITE_TRANSIENT makes
            // SQLite copy the bytes, because the string dies at the end of this case.
            sqlite3_bind_text(insert, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        default: {
            const std::string blob = consumeBytes(input);
            sqlite3_bind_blob(insert, index, blob.data(), static_cast<int>(blob.size()),
                              SQLITE_TRANSIENT);
            break;
        }
    }
}

// What SQLite itself gives as the text of a cell, read apart from the record set.
QString storedText(sqlite3* db, qint64 rowid, int column) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t WHERE rowid = ?", -1, &query, nullptr);
    sqlite3_bind_int64(query, 1, rowid);
    QString text;
    if (sqlite3_step(query) == SQLITE_ROW) {
        // The text must be asked for before the byte count: the first call converts the cell to
        // UTF-8, and the second then counts that form. A NULL cell gives a null pointer and 0
        // bytes, which read as an empty string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
        text = QString::fromUtf8(bytes, sqlite3_column_bytes(query, column));
    }
    sqlite3_finalize(query);
    return text;
}

// The keys in ascending order, so that keys[p] is expected to be the row at position p of the
// record set.
std::vector<qint64> rowids(sqlite3* db) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM t ORDER BY rowid", -1, &query, nullptr);
    std::vector<qint64> keys;
    while (sqlite3_step(query) == SQLITE_ROW) {
        keys.push_back(sqlite3_column_int64(query, 0));
    }
    sqlite3_finalize(query);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Database db(QStringLiteral(":memory:"), Database::OpenMode::CreateIfMissing);
    // The checks use the record set's own connection, since an in-memory database cannot be seen
    // from another one opened on the same name.
    sqlite3* handle = db.handle().getHandle();

    const int columns = input.ConsumeIntegralInRange(1, 4);
    QStringList names;
    QStringList definitions;
    for (int c = 0; c < columns; ++c) {
        names << QStringLiteral("c%1").arg(c);
        definitions << names.back() + QLatin1Char(' ') +
                           QString::fromLatin1(input.PickValueInArray(kDeclaredTypes));
    }
    db.exec(QStringLiteral("CREATE TABLE t (%1)").arg(definitions.join(u',')));

    sqlite3_stmt* insert = nullptr;
    // One mark per column: three columns give "?,?,?".
    const QString marks = QStringList(columns, QStringLiteral("?")).join(u',');
    sqlite3_prepare_v2(handle, QStringLiteral("INSERT INTO t VALUES (%1)").arg(marks).toUtf8(), -1,
                       &insert, nullptr);
    const int rows = input.ConsumeIntegralInRange(0, 12);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // SQLite numbers parameters from 1, while columns count from 0.
            bindCell(insert, c + 1, input);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    Recordset records(db, QStringLiteral("t"));
    // The table has up to 12 rows, so a read-ahead of 1 to 4 can be smaller than the table, and
    // moves can leave the rows read so far.
    records.setReadAhead(input.ConsumeBool() ? Recordset::kWholeTable
                                             : input.ConsumeIntegralInRange<qsizetype>(1, 4));
    // An Error while opening is an accepted outcome and ends the run. The calls further down are
    // outside the try, so an Error there escapes and counts as a finding.
    try {
        records.open();
    } catch (const platform::Error&) {
        return 0;
    }
    // Read back from the table instead of trusting the number of inserts tried, as their results
    // are not looked at.
    std::vector<qint64> keys = rowids(handle);
    check(records.RecordCount() == static_cast<qsizetype>(keys.size()));

    // Moves, reads, edits and appends as the input says; every read matches SQLite's own text.
    while (input.remaining_bytes() > 0 && !keys.empty()) {
        const auto position =
            input.ConsumeIntegralInRange<qsizetype>(0, static_cast<qsizetype>(keys.size()) - 1);
        records.setAbsolutePosition(position);
        const int column = input.ConsumeIntegralInRange(0, columns - 1);
        const QString& name = names[column];
        const auto key = keys[static_cast<std::size_t>(position)];
        switch (input.ConsumeIntegralInRange(0, 3)) {
            case 0:
            case 1:
                // Reads twice, so that a second read of the same field is held to the same answer
                // as the first.
                for (int read = 0; read < 2; ++read) {
                    check(records.field(name) == storedText(handle, key, column));
                }
                break;
            case 2: {
                const std::string bytes = consumeBytes(input);
                records.Edit();
                records.setField(
                    name, QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
                records.Update();
                // Compared with what SQLite stored, not with the text set, since affinity may
                // change it: "007" put in an INTEGER column comes back as "7".
                check(records.field(name) == storedText(handle, key, column));
                break;
            }
            default: {
                const std::string bytes = consumeBytes(input);
                records.AddNew();
                records.setField(
                    name, QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
                records.Update();
                // The new row has a rowid that the old list lacks. With the keys fetched again,
                // later rounds can move to that row, read it and edit it like the others.
                keys = rowids(handle);
                check(records.RecordCount() == static_cast<qsizetype>(keys.size()));
                break;
            }
        }
    }
    return 0;
}
