#include "watch/ChangeKeeper.h"

#include <sqlite3.h>

#include <QDebug>

#include "platform/Error.h"
#include "platform/db/ChangeTracker.h"
#include "platform/db/Database.h"
#include "store/Schema.h"
#include "watch/KeptChange.h"

namespace watch {

namespace {

using platform::Error;
using store::FileLook;
using store::KeptText;

constexpr qint64 kMiB = qint64{1024} * 1024;

// Failures that say the table refused the statement, and leave the transaction as it was; any
// other (a full disk, an error of input or output, a damaged file) is the store's, and the
// pass's to handle.
bool isRefusal(const Error& error) {
    switch (error.sqliteCode() & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
            return true;
        default:
            return false;
    }
}

quint64 versionOf(platform::db::Database& db, const QString& table) {
    platform::db::ChangeTracker& changes = db.changes();
    return changes.versionOf(changes.tableVersion(table));
}

}  // namespace

bool ChangeKeeper::keepsAnything(const store::MoreOptionValues& options) {
    return options.isOn(store::option::keepChanges) || options.isOn(store::option::sameLength);
}

ChangeKeeper::ChangeKeeper(platform::db::Database& db, bool wholePass,
                           const store::MoreOptionValues& options, KeptUpkeep& upkeep)
    : m_db(db), m_upkeep(upkeep) {
    m_keepText = options.isOn(store::option::keepChanges);
    m_sameLength = options.isOn(store::option::sameLength);
    m_limitBytes = options.value(store::option::keptTextLimit) * kMiB;
    if (!isKeeping()) {
        return;
    }
    // Where the store changed since the last pass's upkeep: the looks and texts whose row was
    // taken away since are swept, and the texts' bytes counted again.
    const bool linksMoved = versionOf(db, store::table::link) != m_upkeep.linksSwept;
    const bool updatesMoved = versionOf(db, store::table::updates) != m_upkeep.updatesSwept;
    write(store::kLinkLooksTable, m_looksBroken, [&] {
        if (store::makeLinkLooksGood(m_db) || linksMoved) {
            store::removeLooksWithoutTheirLink(m_db);
        }
        // A whole pass walks every link: the looks are read along with it.
        if (wholePass) {
            m_looks = std::make_unique<store::LinkLooksReader>(m_db);
        }
    });
    if (m_keepText) {
        write(store::kKeptTextTable, m_textsBroken, [&] {
            const bool made = store::makeKeptTextGood(m_db);
            if (made || updatesMoved) {
                store::removeTextsWithoutTheirUpdate(m_db);
            }
            m_textBytes = !made && m_upkeep.textBytes &&
                                  versionOf(m_db, store::kKeptTextTable) == m_upkeep.textsCounted
                              ? *m_upkeep.textBytes
                              : store::keptTextBytes(m_db);
        });
    }
}

ChangeKeeper::~ChangeKeeper() = default;

bool ChangeKeeper::write(const QString& table, bool& broken, const std::function<void()>& steps) {
    if (broken) {
        return false;
    }
    try {
        steps();
        return true;
    } catch (const Error& error) {
        if (!m_db.inTransaction() || !isRefusal(error)) {
            throw;
        }
        qWarning().noquote()
            << QStringLiteral(
                   "The check pass could not write its table %1, which it leaves alone "
                   "until the next pass: %2")
                   .arg(table, error.message());
    }
    broken = true;
    return false;
}

const std::optional<FileLook>& ChangeKeeper::lookBefore(qint64 linkId, QByteArrayView path) {
    if (m_lookOf != linkId) {
        m_lookOf = linkId;
        m_look.reset();
        if (!m_looksBroken) {
            try {
                m_look = m_looks ? m_looks->lookFor(linkId, path)
                                 : store::linkLookOf(m_db, linkId, path);
            } catch (const Error& error) {
                if (!m_db.inTransaction() || !isRefusal(error)) {
                    throw;
                }
                m_looksBroken = true;
            }
        }
    }
    return m_look;
}

bool ChangeKeeper::touched(const FileLook& before, const platform::FileFacts& now) const {
    // Any other time counts, one earlier than before too.
    return before.modifiedNs != now.modifiedNs || before.inode != now.inode ||
           before.device != now.device || before.length != now.length;
}

bool ChangeKeeper::isSameLengthRewrite(qint64 linkId, QByteArrayView path,
                                       const platform::FileFacts& now) {
    if (!m_sameLength) {
        return false;
    }
    // A look of another length was taken before the length now stored was logged, while
    // same-length rewrites were not noticed: it is taken afresh, and tells nothing.
    const std::optional<FileLook>& before = lookBefore(linkId, path);
    return before && before->length == now.length && touched(*before, now);
}

void ChangeKeeper::keepLook(qint64 linkId, QByteArrayView path, const FileLook& look) {
    write(store::kLinkLooksTable, m_looksBroken,
          [&] { store::keepLinkLook(m_db, linkId, path, look); });
}

std::optional<KeptText> ChangeKeeper::updateLogged(qint64 linkId, QByteArrayView path,
                                                   const platform::FileFacts& now,
                                                   qint64 lengthBefore, qint64 updateId,
                                                   const store::UpdateStamp& update) {
    if (!isKeeping()) {
        return std::nullopt;
    }
    const std::optional<FileLook> before = lookBefore(linkId, path);
    std::optional<KeptText> kept;
    FileLook look;
    if (m_keepText) {
        kept = readChange(path, now, lengthBefore, before, look);
        if (write(store::kKeptTextTable, m_textsBroken,
                  [&] { store::keepText(m_db, updateId, update, *kept); })) {
            m_textBytes += kept->text.size();
        } else {
            kept.reset();
        }
    } else {
        look = identityOf(now);
    }
    // The noticing of same-length rewrites needs a look at each change. The kept text alone
    // needs one only where the file is another, or its first bytes grew to twice those hashed:
    // a file that only grows keeps the hash of at least half the first bytes it could give, and
    // its look is written at each doubling up to kHeadBytes, not at each pass.
    const bool sameFile = before && kept && kept->kind == KeptText::Kind::Added;
    if (m_sameLength || !sameFile || 2 * before->headLength < look.headLength) {
        keepLook(linkId, path, look);
    }
    return kept;
}

void ChangeKeeper::notLogged(qint64 linkId, QByteArrayView path, const platform::FileFacts& now) {
    if (!isKeeping()) {
        return;
    }
    const std::optional<FileLook>& before = lookBefore(linkId, path);
    // A file first seen gets its first look; one seen before, a fresh one only where noticing
    // same-length rewrites needs it: its first bytes are those of the last logged change.
    if (before && (!m_sameLength || !touched(*before, now))) {
        return;
    }
    keepLook(linkId, path, m_keepText ? lookAt(path, now) : identityOf(now));
}

void ChangeKeeper::finish() {
    if (!isKeeping()) {
        return;
    }
    m_looks.reset();
    if (m_keepText && !m_textsBroken) {
        write(store::kKeptTextTable, m_textsBroken,
              [this] { m_textBytes = store::trimKeptTexts(m_db, m_textBytes, m_limitBytes); });
    }
    // What this pass wrote is as the next pass will find it, unless someone else writes since.
    if (!m_looksBroken) {
        m_upkeep.linksSwept = versionOf(m_db, store::table::link);
    }
    if (m_keepText && !m_textsBroken) {
        m_upkeep.updatesSwept = versionOf(m_db, store::table::updates);
    }
    if (m_keepText && !m_textsBroken) {
        m_upkeep.textsCounted = versionOf(m_db, store::kKeptTextTable);
        m_upkeep.textBytes = m_textBytes;
    } else {
        m_upkeep.textBytes.reset();
    }
}

}  // namespace watch
