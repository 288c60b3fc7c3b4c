#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <unordered_map>

#include "platform/system/FileFacts.h"
#include "store/KeptText.h"
#include "store/LinkLooks.h"

namespace platform::db {
class Database;
}

namespace watch {

// What a pass keeps beyond the specified updates, as the options of the program's own ask:
// the text each update's file added ("keep-changes"), the looks at the files that tell a
// growth from a rewrite and a same-length rewrite from no change ("same-length"), in tables
// of the program's own, inside the pass's write transaction. With both options off it reads
// the options and nothing else: no file is opened, no table is made or written.
//
// Its own tables never fail the pass: each pass makes them good where another program dropped
// or changed them, and one that refuses a row all the same is left alone until the next pass,
// with a line in the desktop's log; the updates are logged all the same. A failure of the store
// itself (a full disk, a damaged file) goes to the pass.
class ChangeKeeper {
public:
    // Reads the options and what the last pass saw of the files, and makes the tables good.
    // A pass over some links only leaves the sweeps of what lost its row to a whole pass.
    ChangeKeeper(platform::db::Database& db, bool wholePass);

    bool isKeepingText() const { return m_keepText; }

    // Whether a file whose length did not change is to be logged all the same: its time or its
    // inode changed since the last look, and same-length rewrites are noticed.
    bool isSameLengthRewrite(qint64 linkId, const platform::FileFacts& now) const;

    // The update for the link has been written at `updateId`, with the length stored before it:
    // keeps what the file changed, and the look for the next pass. The text kept, if any.
    std::optional<store::KeptText> updateLogged(qint64 linkId, QByteArrayView path,
                                                const platform::FileFacts& now, qint64 lengthBefore,
                                                qint64 updateId, const store::UpdateStamp& update);
    // A link the pass did not log: keeps a first look at it, or a fresh one where it changed.
    void notLogged(qint64 linkId, QByteArrayView path, const platform::FileFacts& now);

    // Once every link is handled: the oldest text goes past the limit.
    void finish();

private:
    const store::FileLook* lookBefore(qint64 linkId) const;
    bool touched(const store::FileLook& before, const platform::FileFacts& now) const;
    store::FileLook lookNow(QByteArrayView path, const platform::FileFacts& now) const;
    void keepLook(qint64 linkId, QByteArrayView path, const store::FileLook& look);
    // Runs a write to the table; a refusal leaves the table alone for the rest of the pass.
    // False when nothing was written.
    bool write(const QString& table, bool& broken, const std::function<void()>& steps);

    platform::db::Database& m_db;
    bool m_keepText = false;
    bool m_sameLength = false;
    qint64 m_limitBytes = 0;
    bool m_textKept = false;
    bool m_textsBroken = false;
    bool m_looksBroken = false;
    std::unordered_map<qint64, store::FileLook> m_looks;
};

}  // namespace watch
