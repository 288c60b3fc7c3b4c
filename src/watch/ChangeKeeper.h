#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "platform/system/FileFacts.h"
#include "store/KeptText.h"
#include "store/LinkLooks.h"
#include "store/MoreOptions.h"

namespace platform::db {
class Database;
}

namespace watch {

// What the upkeep of the program's own tables saw at the end of the last pass, so that a pass
// sweeps and sums again only where another program, or this one outside the pass, may have
// changed something since: the versions of the tables (ChangeTracker's) and the bytes of text.
struct KeptUpkeep {
    quint64 linksSwept = 0;    // the links' version when the looks were last swept
    quint64 updatesSwept = 0;  // the updates' version when the texts were last swept
    quint64 textsCounted = 0;  // the texts' version when their bytes were last known
    std::optional<qint64> textBytes;
};

// What a pass keeps beyond the specified updates, as the options of the program's own ask:
// the text each update's file added ("keep-changes"), the looks at the files that tell a
// growth from a rewrite and a same-length rewrite from no change ("same-length"), in tables
// of the program's own, inside the pass's write transaction. With both options off it reads
// the options and nothing else: no file is opened, no table is made or written. The looks are
// read along with the walk over the links, in the order of their row ids, and none is held
// beyond the link at hand.
//
// Its own tables never fail the pass: each pass makes them good where another program dropped
// or changed them, and one that refuses a row all the same is left alone until the next pass,
// with a line in the desktop's log; the updates are logged all the same. A failure of the store
// itself (a full disk, a damaged file) goes to the pass.
class ChangeKeeper {
public:
    // With the options as read from the store: makes the tables good and removes what lost
    // its row since the last sweep. A whole pass reads the looks along with its walk, one over
    // some links only each look by itself.
    ChangeKeeper(platform::db::Database& db, bool wholePass, const store::MoreOptionValues& options,
                 KeptUpkeep& upkeep);
    ~ChangeKeeper();
    ChangeKeeper(const ChangeKeeper&) = delete;
    ChangeKeeper& operator=(const ChangeKeeper&) = delete;

    // Whether the options ask for anything to be kept, and so for writes in every pass.
    static bool keepsAnything(const store::MoreOptionValues& options);

    // Whether a file whose length did not change is to be logged all the same: its time or its
    // inode changed since the last look, and same-length rewrites are noticed. Each link is
    // asked of in the order of its row id, before notLogged or updateLogged is told of it.
    bool isSameLengthRewrite(qint64 linkId, QByteArrayView path, const platform::FileFacts& now);

    // The update for the link has been written at `updateId`, with the length stored before it:
    // keeps what the file changed, and the look for the next pass. The text kept, if any.
    std::optional<store::KeptText> updateLogged(qint64 linkId, QByteArrayView path,
                                                const platform::FileFacts& now, qint64 lengthBefore,
                                                qint64 updateId, const store::UpdateStamp& update);
    // A link the pass did not log: keeps a first look at it, or a fresh one where it changed.
    void notLogged(qint64 linkId, QByteArrayView path, const platform::FileFacts& now);

    // Once every link is handled: the oldest text goes past the limit, and the upkeep notes
    // where the tables stand.
    void finish();

private:
    bool isKeeping() const { return m_keepText || m_sameLength; }
    const std::optional<store::FileLook>& lookBefore(qint64 linkId, QByteArrayView path);
    bool touched(const store::FileLook& before, const platform::FileFacts& now) const;
    void keepLook(qint64 linkId, QByteArrayView path, const store::FileLook& look);
    // Runs a write to the table; a refusal leaves the table alone for the rest of the pass.
    // False when nothing was written.
    bool write(const QString& table, bool& broken, const std::function<void()>& steps);

    platform::db::Database& m_db;
    KeptUpkeep& m_upkeep;
    bool m_keepText = false;
    bool m_sameLength = false;
    qint64 m_limitBytes = 0;
    qint64 m_textBytes = 0;
    bool m_textsBroken = false;
    bool m_looksBroken = false;
    std::unique_ptr<store::LinkLooksReader> m_looks;
    qint64 m_lookOf = -1;  // the link whose look stands in m_look
    std::optional<store::FileLook> m_look;
};

}  // namespace watch
