#include "platform/desktop/TextViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "platform/Error.h"
#include "platform/desktop/LibraryOnDemand.h"

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// GLib names a member "signals", which Qt keeps as a keyword.
#undef signals
#include <gio/gio.h>
#endif

namespace platform {

QString fileToView(const QString& path) {
    // A name that holds a NUL is no file's, though the part before it may be one.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        throw Error(QStringLiteral("There is no such file."));
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        if (info.isRelative()) {
            throw Error(QStringLiteral("The path is not a full one, and the folder \"%1\" holds "
                                       "no such file.")
                            .arg(QDir::toNativeSeparators(QDir::currentPath())));
        }
        throw Error(QStringLiteral("There is no such file."));
    }
    if (info.isDir()) {
        throw Error(QStringLiteral("It is a folder, not a file."));
    }
    if (!info.isFile()) {
        throw Error(QStringLiteral("It is not a file that holds text, but a device or a pipe."));
    }
    return info.canonicalFilePath();
}

void startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached()) {
        throw Error(QStringLiteral("Cannot start %1: %2.")
                        .arg(QDir::toNativeSeparators(program), process.errorString()));
    }
}

#if !defined(Q_OS_MACOS)
namespace {

// The text editors that stand in, in the order they are looked for.
QStringList standInTextViewers() {
    return {QStringLiteral("gnome-text-editor"),
            QStringLiteral("gedit"),
            QStringLiteral("kate"),
            QStringLiteral("kwrite"),
            QStringLiteral("mousepad"),
            QStringLiteral("pluma"),
            QStringLiteral("xed"),
            QStringLiteral("featherpad"),
            QStringLiteral("leafpad")};
}

// The first stand-in that is installed, started on the file; false where none is.
bool startStandIn(const QString& file) {
    for (const QString& name : standInTextViewers()) {
        const QString viewer = QStandardPaths::findExecutable(name);
        if (!viewer.isEmpty()) {
            startDetached(viewer, file.isEmpty() ? QStringList() : QStringList{file});
            return true;
        }
    }
    return false;
}

[[noreturn]] void noViewer() {
    throw Error(QStringLiteral("No application for plain text is set on this desktop, and none "
                               "of %1 is installed.")
                    .arg(standInTextViewers().join(QStringLiteral(", "))));
}

#if defined(Q_OS_UNIX)

// GIO's calls for the desktop's application, found in the library when a file is first viewed:
// the program does not load it at start for a window the operator may never open.
struct Gio {
    QLibrary library{QStringLiteral("gio-2.0"), 0};
    decltype(&g_app_info_get_default_for_type) defaultForType = nullptr;
    decltype(&g_file_new_for_path) fileForPath = nullptr;
    decltype(&g_app_info_launch) launch = nullptr;
    decltype(&g_app_info_get_display_name) displayName = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;

    bool usable =
        openOnDemand(library, named(defaultForType, "g_app_info_get_default_for_type"),
                     named(fileForPath, "g_file_new_for_path"), named(launch, "g_app_info_launch"),
                     named(displayName, "g_app_info_get_display_name"),
                     named(unref, "g_object_unref"), named(errorFree, "g_error_free"));
};

// GIO's calls, or none where the library or one of its calls is missing.
const Gio* gio() {
    static const Gio library;
    return library.usable ? &library : nullptr;
}

// Deleters for GIO's objects and errors, for std::unique_ptr.
struct GObjectRelease {
    void operator()(gpointer object) const {
        gio()->unref(object);  // NOLINT(clang-analyzer-core.CallAndMessage): see openOnDemand
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

struct GErrorRelease {
    void operator()(GError* error) const {
        gio()->errorFree(error);  // NOLINT(clang-analyzer-core.CallAndMessage): see openOnDemand
    }
};

// The freedesktop associations' application for plain text, through GIO, started with the
// file handed over as a file: the application's own command line takes it as a path or as
// a file:// address, never through a shell.
bool startDesktopTextViewer(const QString& file) {
    const Gio* calls = gio();
    if (calls == nullptr) {
        return false;
    }
    // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): see openOnDemand
    const GObjectPtr<GAppInfo> viewer(calls->defaultForType("text/plain", FALSE));
    if (!viewer) {
        return false;
    }
    GObjectPtr<GFile> document;
    GList files{};
    if (!file.isEmpty()) {
        document.reset(calls->fileForPath(QFile::encodeName(file).constData()));
        files.data = document.get();
    }
    GError* failure = nullptr;
    const bool started =
        calls->launch(viewer.get(), document ? &files : nullptr, nullptr, &failure) != 0;
    const std::unique_ptr<GError, GErrorRelease> reason(failure);
    if (!started) {
        throw Error(
            QStringLiteral("The viewer for plain text, %1, did not start: %2.")
                .arg(QString::fromUtf8(calls->displayName(viewer.get())),
                     reason ? QString::fromUtf8(reason->message) : QStringLiteral("no reason")));
    }
    return true;
}

#endif

}  // namespace
#endif

void viewAsText(const QString& file) {
#if defined(Q_OS_MACOS)
    // TextEdit, whatever the file's type.
    startDetached(QStringLiteral("/usr/bin/open"),
                  file.isEmpty() ? QStringList{QStringLiteral("-a"), QStringLiteral("TextEdit")}
                                 : QStringList{QStringLiteral("-e"), file});
#else
#if defined(Q_OS_UNIX)
    if (startDesktopTextViewer(file)) {
        return;
    }
#endif
    if (!startStandIn(file)) {
        noViewer();
    }
#endif
}

}  // namespace platform
