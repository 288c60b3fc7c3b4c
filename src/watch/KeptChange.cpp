#include "watch/KeptChange.h"

#include <zlib.h>

#include <algorithm>

#include "platform/system/FileContents.h"

namespace watch {

namespace {

using store::FileLook;
using store::KeptText;
using store::kKeptBytes;

// The first bytes that tell whether a file is still the one seen before.
constexpr qint64 kHeadBytes = 4096;

// The checksum of the first bytes, kept as four bytes in the order of their value: a rewrite
// that left the same first bytes' checksum by chance is one in four billion.
using Checksum = uLong;

Checksum checksumOf(QByteArrayView bytes, Checksum before = 0) {
    return crc32_z(before, reinterpret_cast<const Bytef*>(bytes.data()),
                   static_cast<z_size_t>(bytes.size()));
}

QByteArray stored(Checksum sum) {
    QByteArray hash(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i) {
        hash[i] = static_cast<char>((sum >> (8 * (3 - i))) & 0xff);
    }
    return hash;
}

// The file's first bytes, as far as the look found it long; empty where it cannot be read.
QByteArray headOf(platform::FileContents& file, const platform::FileFacts& now) {
    return file.read(0, std::min(kHeadBytes, now.length));
}

// The look at the file now, with the checksum of its first bytes where any were read; given
// the checksum of the first `summed` of them, it goes on from there.
FileLook lookWith(const platform::FileFacts& now, QByteArrayView head, qint64 summed = 0,
                  Checksum sumSoFar = 0) {
    FileLook look = identityOf(now);
    if (!head.isEmpty()) {
        look.headLength = head.size();
        look.headHash = stored(checksumOf(head.sliced(summed), sumSoFar));
    }
    return look;
}

}  // namespace

KeptText readChange(QByteArrayView path, const platform::FileFacts& now, qint64 lengthBefore,
                    const std::optional<FileLook>& before, FileLook& look) {
    platform::FileContents file(path);
    const QByteArray head = headOf(file, now);
    // The same file: the same identity, and the first bytes the look before summed unchanged; a
    // look that kept no first bytes has none to tell the file by but its identity.
    const qint64 summed = before && before->headLength <= head.size() ? before->headLength : 0;
    const Checksum sumSoFar = checksumOf(QByteArrayView(head).first(summed));
    const bool sameFile = before && before->device == now.device && before->inode == now.inode &&
                          (before->headLength == 0 ||
                           (summed == before->headLength && stored(sumSoFar) == before->headHash));
    look = lookWith(now, head, summed, sumSoFar);
    KeptText change;
    // Without the first bytes there is no telling a rewrite from a growth: the lengths say.
    const bool added = now.length > lengthBefore && (!before || !file.isOpen() || sameFile);
    change.kind = added ? KeptText::Kind::Added : KeptText::Kind::Rewritten;
    const qint64 from = added ? std::max<qint64>(lengthBefore, 0) : 0;
    const qint64 to = now.length;
    change.count = to - from;
    // The bytes from a place, from the first bytes read as far as they go.
    const auto bytes = [&file, &head](qint64 start, qint64 count) {
        return start + count <= head.size() ? head.mid(start, count) : file.read(start, count);
    };
    if (change.count <= kKeptBytes) {
        change.text = bytes(from, change.count);
    } else {
        change.text = bytes(from, kKeptBytes / 2) + bytes(to - kKeptBytes / 2, kKeptBytes / 2);
        change.leftOut = change.count - kKeptBytes;
    }
    if (!file.isOpen()) {
        change.text.clear();
        change.leftOut = 0;
        change.note = QStringLiteral("The text could not be read: %1.").arg(file.failure());
    } else if (change.text.contains('\0')) {
        // A NUL among the bytes marks a binary file, as most tools take it.
        change.binary = true;
        change.text.clear();
        change.leftOut = 0;
    }
    return change;
}

FileLook identityOf(const platform::FileFacts& now) {
    return {.device = now.device,
            .inode = now.inode,
            .modifiedNs = now.modifiedNs,
            .length = now.length,
            .headLength = 0,
            .headHash = {}};
}

FileLook lookAt(QByteArrayView path, const platform::FileFacts& now) {
    platform::FileContents file(path);
    return lookWith(now, headOf(file, now));
}

}  // namespace watch
