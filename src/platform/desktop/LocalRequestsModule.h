#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Qt's local server and socket, in a library of the program's own that is opened only when a
// copy first listens or sends: Qt Network and the libraries it needs stay out of the start.
struct LocalRequestsModule {
    // Listens at the path, where a socket left by a process that is gone is removed first, and
    // hands each line a sender sends, without its line end, to `received`; nothing, with the
    // reason in `problem`, when it cannot. The listening stops when the object goes.
    std::unique_ptr<QObject> (*listen)(const QString& path,
                                       std::function<void(const QByteArray&)> received,
                                       QString& problem);
    // Sends one line to the listener at the path; false when none takes it within the time.
    bool (*send)(const QString& path, const QByteArray& line, int withinMs);
};

// The name of the library's one function, which gives its LocalRequestsModule.
inline constexpr char kLocalRequestsEntry[] = "morvickLocalRequests";
using LocalRequestsEntry = const LocalRequestsModule* (*)();

}  // namespace platform
