#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "platform/system/FileFacts.h"
#include "store/KeptText.h"
#include "store/LinkLooks.h"

namespace watch {

// Reads what the file changed since the look before, with the length the pass logs the update
// with (`now`, from the look just taken) and the length stored before it: a file that grew and
// is the same file (same device and inode, first bytes as before) gives the bytes from the old
// length as added; one that shrank, kept its length or is another file now gives its content
// from the start as rewritten; with no look before, a growth counts as added. Opens the file
// only after the look found a regular file, and reads no further than the length logged. Sets
// `look` to what this look saw, for the next pass.
store::KeptText readChange(QByteArrayView path, const platform::FileFacts& now, qint64 lengthBefore,
                           const std::optional<store::FileLook>& before, store::FileLook& look);

// What a look at a file that did not change sees, for the next pass to compare with; without
// a hash of its first bytes where they cannot be read.
store::FileLook lookAt(QByteArrayView path, const platform::FileFacts& now);

// The same from the facts alone, without opening the file: which file it is, its length and its
// last change.
store::FileLook identityOf(const platform::FileFacts& now);

}  // namespace watch
