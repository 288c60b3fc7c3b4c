/*
 * Asks statfs() for the type of the filesystem that holds a folder and looks it up in a table of
 * those whose changes can escape a watch; other systems than Linux get no name.
 */
#include "platform/system/WatchableFilesystem.h"

#include <string>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>

#include <array>
#include <utility>
#endif

namespace platform {

std::optional<QString> filesystemWatchesCannotSee(QByteArrayView folder) {
#ifdef Q_OS_LINUX
    // The magic numbers of linux/magic.h, with the names the mount table gives them.
    static constexpr std::array<std::pair<unsigned long, const char*>, 14> kBlind = {{
        {0x6969, "nfs"},
        {0x517B, "smb"},
        {0xFF534D42, "cifs"},
        {0xFE534D42, "smb2"},
        {0x5346414F, "afs"},
        {0x6B414653, "kafs"},
        {0x00C36400, "ceph"},
        {0x73757245, "coda"},
        {0x564C, "ncp"},
        {0x01021997, "9p"},
        {0x65735546, "fuse"},
        {0x794C7630, "overlay"},
        {0x47504653, "gpfs"},
        {0x0BD00BD0, "lustre"},
    }};
    const std::string name =
        folder.isEmpty() ? std::string(".")
                         : std::string(folder.data(), static_cast<std::size_t>(folder.size()));
    struct statfs facts {};
    // A failed look gives the same empty answer as a type outside the table.
    if (::statfs(name.c_str(), &facts) != 0) {
        return std::nullopt;
    }
    // A signed f_type can arrive sign-extended: 0xFF534D42 would read 0xFFFFFFFFFF534D42 in 64
    // bits and miss "cifs" without the mask.
    const auto type = static_cast<unsigned long>(facts.f_type) & 0xFFFFFFFFUL;
    for (const auto& [magic, fsName] : kBlind) {
        if (type == magic) {
            return QString::fromLatin1(fsName);
        }
    }
    return std::nullopt;
#else
    Q_UNUSED(folder);
    return std::nullopt;
#endif
}

}  // namespace platform
