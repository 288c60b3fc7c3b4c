/*
 * Reads a folder's subfolders or files into sorted name lists and turns every failure to open the
 * folder into an Error with a reason. On Unix the listing goes through the C directory calls,
 * because names have to be examined as raw bytes before they are decoded; elsewhere a check of the
 * folder comes first and QDir does the listing. Paths are used as passed in, so callers that want
 * them absolute run folderPath first.
 */
#include "platform/forms/FolderContents.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>
#else
#include <QFileInfo>
#endif

#include "platform/Error.h"

namespace platform::forms {

namespace {

[[noreturn]] void cannotRead(const QString& folder, const QString& reason) {
    throw Error(QStringLiteral("Cannot read the folder \"%1\": %2.").arg(folder, reason));
}

#ifdef Q_OS_UNIX

// A name decoded from bytes that are not valid text shows the replacement character, and the
// path made from it names no file or another one.
bool mayNotBeText(const QString& name) {
    return name.contains(QChar::ReplacementCharacter);
}

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

DirHandle openFolder(const QString& folder) {
    // The C call stops at the first NUL, so without this test a name such as "a", NUL, "b" would
    // open the folder "a".
    if (folder.contains(QChar::Null)) {
        cannotRead(folder, QStringLiteral("no folder's name holds a NUL"));
    }
    DirHandle dir(::opendir(QFile::encodeName(folder).constData()), &::closedir);
    if (!dir) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        if (error == ENOENT && mayNotBeText(folder)) {
            cannotRead(folder,
                       QStringLiteral("its name is not valid text in the system's encoding"));
        }
        cannotRead(folder, QString::fromLocal8Bit(std::strerror(error)));
    }
    return dir;
}

enum class Kind { Folder, File };

// stat follows links, so a link to a folder counts as a folder. A link whose target is gone fails
// here and is listed as neither kind.
bool isKind(const QByteArray& path, Kind kind) {
    struct stat facts {};
    if (::stat(path.constData(), &facts) != 0) {
        return false;
    }
    return kind == Kind::Folder ? S_ISDIR(facts.st_mode) : S_ISREG(facts.st_mode);
}

// The entries of one kind as their names stand in the folder, byte for byte: a name that is
// not valid text is listed too, where a listing by decoded names would drop it.
FolderFiles entriesOf(const QString& folder, Kind kind) {
    const DirHandle dir = openFolder(folder);
    // Kept in bytes so that the raw name can be appended for stat; a decoded name might not encode
    // back to the same file.
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    const unsigned char wanted = kind == Kind::Folder ? DT_DIR : DT_REG;
    struct Entry {
        QString key;  // case folded, for the order
        QString name;
        bool text;
    };
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView bytes(entry->d_name);
        if (bytes.startsWith('.')) {
            continue;  // hidden, or the folder itself and its parent
        }
        // The type in the entry usually settles the kind without a stat for each name. Links, and
        // file systems that report no type, need the slower look.
        const bool wantedKind =
            entry->d_type == wanted || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                        isKind(prefix + bytes.toByteArray(), kind));
        if (wantedKind) {
            QString name = QFile::decodeName(bytes.toByteArray());
            // Braced values are evaluated from left to right, so the key is made before the name
            // is moved away.
            entries.push_back({name.toCaseFolded(), std::move(name), bytes.isValidUtf8()});
        }
    }
    // Names that differ only in case, such as "A" and "a", have equal keys and keep the order in
    // which the folder gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    FolderFiles listed;
    listed.names.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& entry : entries) {
        if (!entry.text) {
            // The size before the append is the row this name is about to take: 2 for the third
            // name.
            listed.namesNotText << listed.names.size();
        }
        listed.names << std::move(entry.name);
    }
    return listed;
}

#endif

}  // namespace

QString folderPath(const QString& path) {
    // A relative path is resolved against the current folder, and "/a/b/../c/" becomes "/a/c".
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
}

void requireReadableFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    // Opening is the whole test; the temporary handle closes the folder again at the end of the
    // statement.
    openFolder(folder);
#else
    const QFileInfo info(folder);
    if (!info.exists()) {
        cannotRead(folder, QStringLiteral("there is no such folder, or no disk in its drive"));
    }
    if (!info.isDir()) {
        cannotRead(folder, QStringLiteral("it is not a folder"));
    }
    if (!info.isReadable()) {
        cannotRead(folder, QStringLiteral("permission to read it is denied"));
    }
#endif
}

QStringList subfoldersOf(const QString& folder) {
#ifdef Q_OS_UNIX
    return entriesOf(folder, Kind::Folder).names;
#else
    // entryList returns an empty list for a folder it cannot read, which would look like an empty
    // folder, so the check has to throw first.
    requireReadableFolder(folder);
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
#endif
}

FolderFiles filesOf(const QString& folder) {
#ifdef Q_OS_UNIX
    return entriesOf(folder, Kind::File);
#else
    requireReadableFolder(folder);
    return {QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), {}};
#endif
}

}  // namespace platform::forms
