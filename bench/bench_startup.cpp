// From process start to the main window mapped, as a user meets it: the real program and a bare
// Qt Widgets program (bench_startup_baseline, a window of the same size with one captioned button)
// are each started from outside on a virtual screen of their own, and timed until the screen
// reports their window mapped. Rows on a store of 1,000 links and on one of 100,000 links with
// 1,000,000 logged updates; the row names the cores the programs may run on, so that a run under
// taskset says so.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/BenchSupport.h"
#include "support/Desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::Command;
using bench::environmentWith;

// A virtual screen of its own, and a connection to it that watches for windows being mapped.
class Screen {
public:
    Screen() {
        std::vector<pid_t> started;
        const std::string number =
            bench::spawnAndRead(Command({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp", "-noreset"},
                                        environmentWith({})),
                                started);
        m_server = started.front();
        if (number.empty()) {
            qFatal("Xvfb did not start");
        }
        m_display = ":" + number;
        m_connection = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection) != 0) {
            qFatal("cannot reach the virtual screen");
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        settle();
    }
    ~Screen() {
        xcb_disconnect(m_connection);
        ::kill(m_server, SIGTERM);
        ::waitpid(m_server, nullptr, 0);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const std::string& display() const { return m_display; }

    // Starts the program and returns the milliseconds until it maps a window of its own (not a
    // menu or tooltip, which bypass the window manager), with that window's size; then ends it.
    struct Mapped {
        double ms;
        int width;
        int height;
    };
    Mapped startToMap(const Command& command) {
        const Clock::time_point start = Clock::now();
        const pid_t pid = command.spawn();
        Mapped mapped{};
        xcb_window_t window = 0;
        while (true) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(nextEvent(pid),
                                                                             &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                continue;
            }
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
            if (map->override_redirect != 0) {
                continue;
            }
            mapped.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            window = map->window;
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, map->window),
                                       nullptr),
                &std::free);
            if (geometry) {
                mapped.width = geometry->width;
                mapped.height = geometry->height;
            }
            break;
        }
        close(window, pid);
        settle();
        return mapped;
    }

private:
    // Closes the window as its close box would, so that the program ends as it does in use and
    // leaves nothing behind for the next start; one that does not end within seconds is killed.
    void close(xcb_window_t window, pid_t pid) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid, nullptr, WNOHANG) != pid) {
            if (Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                std::fputs("a program did not end when its window was closed\n", stderr);
                return;
            }
            ::usleep(1000);
        }
    }

    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)),
                                name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The next event from the screen; a program that ends without mapping a window is a fault.
    xcb_generic_event_t* nextEvent(pid_t pid) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        while (true) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                return event;
            }
            if (xcb_connection_has_error(m_connection) != 0) {
                qFatal("the virtual screen went away");
            }
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                qFatal("the program ended before it showed a window");
            }
            if (Clock::now() > deadline) {
                qFatal("the program showed no window within a minute");
            }
            pollfd watch{
                .fd = xcb_get_file_descriptor(m_connection), .events = POLLIN, .revents = 0};
            ::poll(&watch, 1, 100);
        }
    }

    // Drops what the screen reported of earlier programs.
    void settle() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            std::free(event);
        }
    }

    pid_t m_server = 0;
    std::string m_display;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// A store of links to files that need not exist: the window maps before the first pass.
QString makeStore(const QString& folder, int links, int updates) {
    const QString storePath = folder + QStringLiteral("/data.mdb");
    QStringList paths;
    paths.reserve(links);
    for (int i = 1; i <= links; ++i) {
        paths << folder + QStringLiteral("/files/f%1.txt").arg(i);
    }
    bench::makeStoreWithLinks(storePath, paths, QStringLiteral("8"));
    if (updates > 0) {
        bench::makeStoreWithUpdates(storePath, updates);
    }
    return storePath;
}

int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // Another build of the program may be named, to set its figures beside this one's.
    const std::string program = argc > 1 ? argv[1] : MORVICK_PROGRAM;
    QTemporaryDir home;
    // The programs' own runtime and data folders, and a session bus address that leads nowhere,
    // so that neither starts a bus or meets a copy of the program already running.
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Screen screen;
    const std::vector<std::string> environment = environmentWith({
        "DISPLAY=" + screen.display(),
        "XDG_RUNTIME_DIR=" + runtime.toStdString(),
        "XDG_DATA_HOME=" + (home.path() + QStringLiteral("/data")).toStdString(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime + QStringLiteral("/no-bus")).toStdString(),
        "QT_QPA_PLATFORM=xcb",
    });

    struct Size {
        int links;
        int updates;
    };
    const Size sizes[] = {{1000, 0}, {100000, 1000000}};
    const int cores = usableCores();
    for (const Size& size : sizes) {
        QTemporaryDir dir;
        const std::string storePath = makeStore(dir.path(), size.links, size.updates).toStdString();
        const Command ours({program, "--store", storePath}, environment);
        // The bare window is as large as ours turns out on this screen.
        const Screen::Mapped warm = screen.startToMap(ours);
        const Command baseline(
            {MORVICK_BASELINE, std::to_string(warm.width), std::to_string(warm.height)},
            environment);
        screen.startToMap(baseline);
        const bench::Turns turns = bench::byTurns(
            41, [&] { return screen.startToMap(ours).ms; },
            [&] { return screen.startToMap(baseline).ms; });
        bench::printRow(QStringLiteral("start-up to window mapped, %1 links, %2 updates, %3 cores")
                            .arg(size.links)
                            .arg(size.updates)
                            .arg(cores),
                        turns.ours, turns.baseline, QStringLiteral("ms"), 1.2);
    }
    return 0;
}
