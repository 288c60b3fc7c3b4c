#include "platform/forms/FolderContents.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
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

namespace fs = std::filesystem;

// The folder's entries; a folder that cannot be read throws, naming the reason.
fs::directory_iterator openFolder(const QString& folder) {
    if (folder.contains(QChar::Null)) {
        cannotRead(folder, QStringLiteral("no folder's name holds a NUL"));
    }
    std::error_code error;
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder).toStdString()), error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory && mayNotBeText(folder)) {
            cannotRead(folder,
                       QStringLiteral("its name is not valid text in the system's encoding"));
        }
        cannotRead(folder, QString::fromLocal8Bit(error.message()));
    }
    return entries;
}

enum class Kind { Folder, File };

// The entries of one kind as their names stand in the folder, byte for byte: a name that is
// not valid text is listed too, where a listing by decoded names would drop it. The kind comes
// with the entry where the file system gives it; a link's is looked up.
FolderFiles entriesOf(const QString& folder, Kind kind) {
    struct Entry {
        QString key;  // case folded, for the order
        QString name;
        bool text;
    };
    std::vector<Entry> entries;
    std::error_code error;
    for (auto entry = openFolder(folder); entry != fs::directory_iterator();
         entry.increment(error)) {
        if (error) {
            cannotRead(folder, QString::fromLocal8Bit(error.message()));
        }
        const std::string_view path = entry->path().native();
        const QByteArrayView bytes(path.substr(path.rfind('/') + 1));
        if (bytes.startsWith('.')) {
            continue;  // hidden
        }
        std::error_code unknown;
        if (kind == Kind::Folder ? entry->is_directory(unknown) : entry->is_regular_file(unknown)) {
            QString name = QFile::decodeName(bytes.toByteArray());
            entries.push_back({name.toCaseFolded(), std::move(name), bytes.isValidUtf8()});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    FolderFiles listed;
    listed.names.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& entry : entries) {
        if (!entry.text) {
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
