/*
 * Carries out the set and list requests on a store without a window: it opens the store, writes
 * and reports the options set, then lists them all if asked. Texts and status are gathered in an
 * OptionsOutcome for the caller to print.
 */
#include "app/OptionsCommand.h"

#include "platform/Error.h"
#include "platform/db/Database.h"
#include "store/MoreOptions.h"
#include "store/Store.h"

namespace app {

OptionsOutcome runOptionsCommand(const QString& storePath, const CommandLine& line) {
    OptionsOutcome outcome;
    std::unique_ptr<platform::db::Database> db;
    try {
        db = store::openStore(storePath);
    } catch (const store::StoreError& error) {
        return {1, {}, error.message() + u'\n'};
    }
    const char* doing = "read";
    try {
        if (!line.setOptions.empty()) {
            // Read before the write, since the "was" part of each line needs the old value.
            const store::MoreOptionValues before = store::readMoreOptions(*db);
            doing = "saved";
            store::writeMoreOptions(*db, line.setOptions);
            for (const auto& [option, value] : line.setOptions) {
                outcome.output += QStringLiteral("%1=%2 (was %3)\n")
                                      .arg(option->name, store::valueText(*option, value),
                                           store::valueText(*option, before.value(option->name)));
            }
        }
        if (line.listOptions) {
            doing = "read";
            // Read afresh after any write, so the list shows the new values.
            const store::MoreOptionValues values = store::readMoreOptions(*db);
            for (const store::MoreOption& option : store::moreOptions()) {
                outcome.output += QStringLiteral("%1=%2\n").arg(
                    option.name, store::valueText(option, values.value(option.name)));
            }
        }
    } catch (const platform::Error& error) {
        // Output gathered so far stays, so a listing that fails after a write still reports what
        // was written.
        outcome.status = 1;
        outcome.error = QStringLiteral("morvick-viewer: the options could not be %1: %2\n")
                            .arg(QLatin1String(doing), error.message());
    }
    return outcome;
}

}  // namespace app
