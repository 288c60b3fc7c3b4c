#include "platform/desktop/LocalRequests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include "platform/desktop/LocalRequestsModule.h"

namespace platform {

namespace {

// The folder the program runs from, also before the application object is made, when a later
// start asks the running copy to show.
QString programFolder() {
#ifdef Q_OS_LINUX
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
#else
    return QCoreApplication::applicationDirPath();
#endif
}

struct OpenedModule {
    const LocalRequestsModule* module = nullptr;
    QString problem;
};

// The library is opened once, by whichever thread first needs it, and stays open.
const OpenedModule& openedModule() {
    static const OpenedModule opened = [] {
        // Beside the program, as the build and the installed tree both place it; else where the
        // system looks for libraries.
        const QString besideProgram =
            programFolder() + QStringLiteral("/" MORVICK_MODULE_FOLDER "/" MORVICK_REQUESTS_MODULE);
        QLibrary library(QFile::exists(besideProgram) ? besideProgram
                                                      : QStringLiteral(MORVICK_REQUESTS_MODULE));
        const auto entry =
            reinterpret_cast<LocalRequestsEntry>(library.resolve(kLocalRequestsEntry));
        if (entry == nullptr) {
            return OpenedModule{.module = nullptr,
                                .problem = QStringLiteral("cannot open the local requests: %1")
                                               .arg(library.errorString())};
        }
        return OpenedModule{.module = entry(), .problem = QString()};
    }();
    return opened;
}

}  // namespace

RequestListener::RequestListener(QObject* parent) : QObject(parent) {}

RequestListener::~RequestListener() = default;

bool RequestListener::listen(const QString& path) {
    const OpenedModule& opened = openedModule();
    if (opened.module == nullptr) {
        m_problem = opened.problem;
        return false;
    }
    m_listening = opened.module->listen(
        path, [this](const QByteArray& line) { emit received(line); }, m_problem);
    return m_listening != nullptr;
}

bool sendRequest(const QString& path, const QByteArray& line, int withinMs) {
    const OpenedModule& opened = openedModule();
    return opened.module != nullptr && opened.module->send(path, line, withinMs);
}

}  // namespace platform
