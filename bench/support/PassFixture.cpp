/*
 * Opens a store, switches its sounds and pop-up off, and runs update passes on it with itself as
 * the window control.
 */
#include "support/PassFixture.h"

#include "store/Store.h"

namespace bench {

// db is declared before the record sets, so it exists when they take it and outlives them.
PassFixture::PassFixture(const QString& storePath)
    : db(store::openStore(storePath)),
      Data3(*db, QStringLiteral("link")),
      Data4(*db, QStringLiteral("updates")),
      Data5(*db, QStringLiteral("ops")),
      Data6(*db, QStringLiteral("temp")) {
    // No beeps and no pop-up: the figures are the pass's own.
    db->exec(QStringLiteral("UPDATE ops SET pou = '2', bou = '2'"));
    reopen();
}

void PassFixture::reopen() {
    for (platform::db::Recordset* recordset : {&Data3, &Data4, &Data5, &Data6}) {
        recordset->open();
    }
}

void PassFixture::pass() {
    watch::CheckForUpdates(records, state, system, *this);
}

}  // namespace bench
