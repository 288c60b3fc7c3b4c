#include "watch/ChangeKeeper.h"

#include <sqlite3.h>

#include <QDebug>

#include "platform/Error.h"
#include "platform/db/Database.h"
#include "store/MoreOptions.h"
#include "watch/KeptChange.h"

namespace watch {

namespace {

using platform::Error;
using store::FileLook;
using store::KeptText;

constexpr qint64 kMiB = 1024 * 1024;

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

}  // namespace

ChangeKeeper::ChangeKeeper(platform::db::Database& db, bool wholePass) : m_db(db) {
    const store::MoreOptionValues options = store::readMoreOptions(db);
    m_keepText = options.isOn(store::option::keepChanges);
    m_sameLength = options.isOn(store::option::sameLength);
    m_limitBytes = options.value(store::option::keptTextLimit) * kMiB;
    if (!m_keepText && !m_sameLength) {
        return;
    }
    write(store::kLinkLooksTable, m_looksBroken, [this, wholePass] {
        m_looks.clear();
        store::makeLinkLooksGood(m_db);
        if (wholePass) {
            store::removeLooksWithoutTheirLink(m_db);
        }
        store::readLinkLooks(m_db, [this](qint64 linkId, const FileLook& look) {
            m_looks.insert_or_assign(linkId, look);
        });
    });
    if (m_keepText) {
        write(store::kKeptTextTable, m_textsBroken, [this, wholePass] {
            store::makeKeptTextGood(m_db);
            if (wholePass) {
                store::removeTextsWithoutTheirUpdate(m_db);
            }
        });
    }
}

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

const FileLook* ChangeKeeper::lookBefore(qint64 linkId) const {
    const auto found = m_looks.find(linkId);
    return found == m_looks.end() ? nullptr : &found->second;
}

bool ChangeKeeper::touched(const FileLook& before, const platform::FileFacts& now) const {
    // Any other time counts, one earlier than before too.
    return before.modifiedNs != now.modifiedNs || before.inode != now.inode ||
           before.device != now.device || before.length != now.length;
}

bool ChangeKeeper::isSameLengthRewrite(qint64 linkId, const platform::FileFacts& now) const {
    if (!m_sameLength) {
        return false;
    }
    const FileLook* before = lookBefore(linkId);
    return before != nullptr && touched(*before, now);
}

FileLook ChangeKeeper::lookNow(QByteArrayView path, const platform::FileFacts& now) const {
    // The first bytes serve the kept text alone: without it, no file is opened.
    return m_keepText ? lookAt(path, now) : identityOf(now);
}

void ChangeKeeper::keepLook(qint64 linkId, QByteArrayView path, const FileLook& look) {
    write(store::kLinkLooksTable, m_looksBroken,
          [&] { store::keepLinkLook(m_db, linkId, path, look); });
}

std::optional<KeptText> ChangeKeeper::updateLogged(qint64 linkId, QByteArrayView path,
                                                   const platform::FileFacts& now,
                                                   qint64 lengthBefore, qint64 updateId,
                                                   const store::UpdateStamp& update) {
    if (!m_keepText && !m_sameLength) {
        return std::nullopt;
    }
    const FileLook* before = lookBefore(linkId);
    std::optional<KeptText> kept;
    FileLook look;
    if (m_keepText) {
        kept = readChange(path, now, lengthBefore,
                          before != nullptr ? std::optional(*before) : std::nullopt, look);
        if (write(store::kKeptTextTable, m_textsBroken,
                  [&] { store::keepText(m_db, updateId, update, *kept); })) {
            m_textKept = true;
        } else {
            kept.reset();
        }
    } else {
        look = identityOf(now);
    }
    keepLook(linkId, path, look);
    return kept;
}

void ChangeKeeper::notLogged(qint64 linkId, QByteArrayView path, const platform::FileFacts& now) {
    if (!m_keepText && !m_sameLength) {
        return;
    }
    const FileLook* before = lookBefore(linkId);
    if (before != nullptr && !touched(*before, now)) {
        return;
    }
    keepLook(linkId, path, lookNow(path, now));
}

void ChangeKeeper::finish() {
    if (m_textKept) {
        write(store::kKeptTextTable, m_textsBroken,
              [this] { store::keepTextsWithin(m_db, m_limitBytes); });
    }
}

}  // namespace watch
