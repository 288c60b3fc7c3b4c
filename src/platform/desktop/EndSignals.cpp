#include "platform/desktop/EndSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

namespace platform {

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};
// The two ends of the socket pair: the handler writes to the first, the event loop reads the
// second. One set of handlers per process.
int s_ends[2] = {-1, -1};

extern "C" void onEndSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full socket means a signal is waiting already, which ends the program all the same.
    [[maybe_unused]] const ssize_t written = ::write(s_ends[0], &number, 1);
    errno = saved;
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_ends) != 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(s_ends[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(s_ends[1], &number, 1) == 1) {
            emit received(number);
        }
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // System calls under way go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        sigaction(signal, &action, nullptr);
    }
}

EndSignals::~EndSignals() {
    if (!m_notifier) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        sigaction(signal, &action, nullptr);
    }
    m_notifier.reset();
    ::close(s_ends[0]);
    ::close(s_ends[1]);
    s_ends[0] = s_ends[1] = -1;
}

}  // namespace platform
