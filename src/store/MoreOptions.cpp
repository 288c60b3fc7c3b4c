/*
 * Defines the options with their defaults and bounds, converts their values to text and back, and
 * loads and saves them as rows of name and text. An option's place in kOptions is also the place
 * of its value in MoreOptionValues, which placeOf works out from the name. Loading starts from the
 * defaults and lays over them each row that readValue accepts; saving writes what valueText gives,
 * in one transaction.
 */
#include "store/MoreOptions.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/Error.h"
#include "platform/db/Database.h"

namespace store {

namespace {

using platform::db::Database;
using platform::db::sqliteCall;

const QString kTable = QStringLiteral("morvick_options");
const QString kKeptText = QStringLiteral("Kept text");
const QString kBetweenPasses = QStringLiteral("Changes between passes");

// The order counts only in memory, as the index into MoreOptionValues; the stored rows go by name,
// so moving an entry loses no setting, while renaming one leaves its old row unread.
const std::array kOptions{
    MoreOption{.name = option::keepChanges,
               .kind = MoreOption::Kind::OnOff,
               .defaultValue = 0,
               .lowest = 0,
               .highest = 1,
               .unit = {},
               .group = kKeptText,
               .caption = QStringLiteral("Keep what changed"),
               .help = QStringLiteral("Keeps the text each update added (up to 64 KiB), shown in "
                                      "the Updates window and the notification.")},
    MoreOption{.name = option::keptTextLimit,
               .kind = MoreOption::Kind::WholeNumber,
               .defaultValue = 64,
               .lowest = 1,
               .highest = 4096,
               .unit = QStringLiteral("MiB"),
               .group = kKeptText,
               .caption = QStringLiteral("Kept text in all, at most"),
               .help = QStringLiteral("How much kept text the store holds in all; past it the "
                                      "oldest goes first, the updates stay.")},
    MoreOption{.name = option::sameLength,
               .kind = MoreOption::Kind::OnOff,
               .defaultValue = 0,
               .lowest = 0,
               .highest = 1,
               .unit = {},
               .group = QStringLiteral("Same-length rewrites"),
               .caption = QStringLiteral("Notice same-length rewrites"),
               .help = QStringLiteral("Logs a file whose length stayed the same but whose time or "
                                      "inode changed; a touch counts.")},
    MoreOption{.name = option::watch,
               .kind = MoreOption::Kind::OnOff,
               .defaultValue = 0,
               .lowest = 0,
               .highest = 1,
               .unit = {},
               .group = kBetweenPasses,
               .caption = QStringLiteral("Notice changes at once"),
               .help = QStringLiteral("Watches the linked files' folders while the main window is "
                                      "loaded and logs a change within seconds.")},
    MoreOption{.name = option::pollSeconds,
               .kind = MoreOption::Kind::WholeNumber,
               .defaultValue = 60,
               .lowest = 5,
               .highest = 86400,
               .unit = QStringLiteral("s"),
               .group = kBetweenPasses,
               .caption = QStringLiteral("Poll links no watch can serve every"),
               .help = QStringLiteral("How often links on network or FUSE filesystems, or past the "
                                      "system's limit of watches, are looked at.")},
};

// Both the writing and the reading of a value use these words; with others, rows already stored
// would no longer be read and their options would fall back to the defaults.
const QString kOn = QStringLiteral("on");
const QString kOff = QStringLiteral("off");

// The subtraction holds because findMoreOption points into kOptions itself and not at a copy:
// "same-length", the third entry, gives 2. An unknown name throws here, before value() or set()
// could index with it.
std::size_t placeOf(const QString& name) {
    const MoreOption* option = findMoreOption(name);
    if (option == nullptr) {
        throw platform::Error(QStringLiteral("There is no option named %1.").arg(name));
    }
    return static_cast<std::size_t>(option - kOptions.data());
}

}  // namespace

std::span<const MoreOption> moreOptions() {
    return kOptions;
}

const MoreOption* findMoreOption(QStringView name) {
    const auto found =
        std::find_if(kOptions.begin(), kOptions.end(),
                     [name](const MoreOption& option) { return option.name == name; });
    return found == kOptions.end() ? nullptr : &*found;
}

// Any value but 0 is written as "on", so 2 would come back as 1. A number is written without a
// look at its bounds; one outside them would be refused by readValue on the next load.
QString valueText(const MoreOption& option, qint64 value) {
    if (option.kind == MoreOption::Kind::OnOff) {
        return value != 0 ? kOn : kOff;
    }
    return QString::number(value);
}

ReadValue readValue(const MoreOption& option, QStringView text) {
    if (option.kind == MoreOption::Kind::OnOff) {
        if (text == kOn) {
            return {1, {}};
        }
        if (text == kOff) {
            return {0, {}};
        }
        return {std::nullopt,
                QStringLiteral("%1 takes \"on\" or \"off\", not \"%2\".").arg(option.name, text)};
    }
    // Plain decimal digits, as the table keeps them: no sign, blank or separator.
    bool digits = !text.isEmpty() && text.size() <= 18;
    // With at most 18 digits the largest number is 999999999999999999, well within qint64, so the
    // conversion below cannot overflow. Leading zeros pass: "0064" reads as 64.
    for (const QChar c : text) {
        digits = digits && c >= u'0' && c <= u'9';
    }
    // No option's lowest value is below 0, so -1 fails the range check and one message serves both
    // bad text and a number out of bounds: "+60" and "5000" are both refused for kept-text-limit.
    const qint64 value = digits ? text.toLongLong() : -1;
    if (value < option.lowest || value > option.highest) {
        // The operator's text goes in last, so that a "%3" typed in it is not taken for a place
        // still to be filled.
        return {std::nullopt, QStringLiteral("%1 takes a whole number of %2 from %3 to %4, not "
                                             "\"%5\".")
                                  .arg(option.name, option.unit)
                                  .arg(option.lowest)
                                  .arg(option.highest)
                                  .arg(text)};
    }
    return {value, {}};
}

// Filled in the order of kOptions, which placeOf's index relies on.
MoreOptionValues::MoreOptionValues() {
    for (const MoreOption& option : kOptions) {
        m_values.push_back(option.defaultValue);
    }
}

qint64 MoreOptionValues::value(const QString& name) const {
    return m_values[placeOf(name)];
}

// The value is taken as it is; checking it against the bounds is readValue's part.
void MoreOptionValues::set(const QString& name, qint64 value) {
    m_values[placeOf(name)] = value;
}

MoreOptionValues readMoreOptions(Database& db) {
    MoreOptionValues values;
    if (!db.tableExists(kTable)) {
        return values;
    }
    // Kept outside the try so that only the preparing of the SELECT may fail quietly; an error
    // while stepping through the rows reaches the caller.
    SQLite::Statement* statement = nullptr;
    try {
        statement = &db.statement(
            QStringLiteral("SELECT name, value FROM %1").arg(Database::quoted(kTable)));
    } catch (const platform::Error& error) {
        // A table of that name that another program made without these fields holds no option
        // of ours.
        if ((error.sqliteCode() & 0xff) == SQLITE_ERROR) {
            // The low byte of an extended SQLite code is its primary code, as 257 & 0xff is 1,
            // SQLITE_ERROR, which is also what a missing field gives.
            return values;
        }
        // Other failures, such as a locked or damaged store, must not pass for options that were
        // never set.
        throw;
    }
    sqliteCall(QStringLiteral("Cannot read the options"), [&] {
        const platform::db::Query query(*statement);
        while (query->executeStep()) {
            const QString name = QString::fromUtf8(query->getColumn(0).getText());
            const MoreOption* option = findMoreOption(name);
            if (option == nullptr) {
                continue;  // a later version's, say: kept as it is
            }
            const ReadValue read =
                readValue(*option, QString::fromUtf8(query->getColumn(1).getText()));
            // A row that cannot be read changes nothing. Where a table without a key holds a name
            // twice, the last readable row stepped to wins.
            if (read.value) {
                values.set(name, *read.value);
            }
        }
    });
    return values;
}

void writeMoreOptions(Database& db,
                      const std::vector<std::pair<const MoreOption*, qint64>>& values) {
    const QString table = Database::quoted(kTable);
    // Outside the try, since there is nothing to roll back when the transaction does not begin.
    db.beginImmediate();
    try {
        // Made inside the transaction, so a failed save takes a new table away again, and before
        // the two statements below, which cannot be prepared without it.
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY NOT NULL, "
                               "value TEXT NOT NULL)")
                    .arg(table));
        // A row at a time, so that a table that another program made without a key on the
        // name still holds one row for each.
        const platform::db::Query remove =
            db.prepared(QStringLiteral("DELETE FROM %1 WHERE name = ?").arg(table));
        const platform::db::Query insert =
            db.prepared(QStringLiteral("INSERT INTO %1 (name, value) VALUES (?, ?)").arg(table));
        // Each pointer must be non-null. An option given twice ends with its later value, as its
        // row is deleted before each insert.
        for (const auto& [option, value] : values) {
            // Named apart for the lambda: clang before 16 captures no structured binding.
            const MoreOption& saved = *option;
            const qint64 savedValue = value;
            sqliteCall(QStringLiteral("Cannot save the option %1").arg(saved.name), [&] {
                const std::string name = saved.name.toStdString();
                remove->bind(1, name);
                remove->exec();
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // so both are reset for the next round.
                remove->reset();
                insert->bind(1, name);
                insert->bind(2, valueText(saved, savedValue).toStdString());
                insert->exec();
                insert->reset();
            });
        }
        db.commit();
    } catch (...) {
        try {
            db.rollback();
        } catch (const platform::Error&) {
            // The store undid the transaction itself.
        }
        // Passes on the error that stopped the save, not one from the rollback.
        throw;
    }
}

}  // namespace store
