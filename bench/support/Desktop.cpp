/*
 * Sets up a private X desktop for benchmarks, starts programs on it and measures them from outside
 * through /proc and the X protocol. A session first fills this process's environment and then
 * starts the screen, the buses and the window manager in turn; since each Command copies the
 * environment when it is made, a program to be measured has to be prepared after the session
 * exists. The started ids are kept in one list, and every child leads a process group, which is
 * what lets endProcess signal a whole group by its leader's id. Windows are found by title through
 * the window manager's client list, and the rectangle found then serves for clicks, pixel reads
 * and pings. Failures in starting or waiting end the benchmark through qFatal rather than being
 * returned.
 */
#include "support/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Holds a reply from xcb, which is allocated with malloc and so must go back through free. A
// failed request gives a null reply, so the holder has to be tested before use.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

double sinceMs(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Reads a line from the descriptor: what Xvfb and the bus print when they are ready.
std::string readLine(int fd) {
    // One byte is read at a time so that nothing after the newline is taken from the pipe. End of
    // file or a read error also ends the line, so a program that exits without a word gives an
    // empty string, which the callers take as a failed start.
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

}  // namespace

// Starts the command with its descriptor 3 on a pipe and returns what it first prints there.
std::string spawnAndRead(const Command& command, std::vector<pid_t>& processes) {
    // Index 0 is the end read here, index 1 the end the child writes to.
    int pipe[2];
    if (::pipe(pipe) != 0) {
        qFatal("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take the place of the quiet ones in Command::spawn, so output and errors have
    // to be sent to /dev/null here as well.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Ids are appended in the order of starting, which the session's destructor walks backwards.
    processes.push_back(command.spawn(&actions));
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    // The write end held here is closed before reading; while it stayed open, a child that died
    // silently would never bring end of file and the read would block for good.
    std::string line = readLine(pipe[0]);
    ::close(pipe[0]);
    return line;
}

std::string programUnderTest(const char* thisBuild) {
    // A variable that is unset and one that is set but empty both select the given build.
    const QByteArray other = qgetenv("MORVICK_BENCH_PROGRAM");
    return other.isEmpty() ? std::string(thisBuild) : other.toStdString();
}

// Reads the environment at the moment of the call, so variables set with setenv earlier, such as
// DISPLAY, are passed on.
std::vector<std::string> environmentWith(const std::vector<std::string>& variables) {
    std::vector<std::string> result;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text(*variable);
        // The name keeps its equals sign so that only whole names match: "HOME=/a" gives "HOME=",
        // which replaces a given "HOME=/b" but leaves "HOMEPAGE=x" alone.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : variables) {
            replaced = replaced || own.starts_with(name);
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), variables.begin(), variables.end());
    return result;
}

// The pointer arrays refer to the characters inside the member strings, so those strings must not
// change or move once the pointers are taken; this is also why the class cannot be copied. Both
// arrays end in a null pointer, as exec requires.
Command::Command(std::vector<std::string> arguments, std::vector<std::string> environment)
    : m_arguments(std::move(arguments)), m_environment(std::move(environment)) {
    for (std::string& argument : m_arguments) {
        m_argv.push_back(argument.data());
    }
    m_argv.push_back(nullptr);
    for (std::string& variable : m_environment) {
        m_envp.push_back(variable.data());
    }
    m_envp.push_back(nullptr);
}

// The program is looked up on PATH unless its name holds a slash. The caller keeps ownership of
// the actions it passes and destroys them itself; only the default ones are destroyed here.
pid_t Command::spawn(posix_spawn_file_actions_t* actions) const {
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid, the number endProcess negates to
    // reach the whole group.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // The error comes back as the return value, not through errno.
    const int failed = posix_spawnp(&pid, m_argv[0], actions != nullptr ? actions : &quiet,
                                    &attributes, m_argv.data(), m_envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&quiet);
    if (failed != 0) {
        qFatal("cannot start %s", m_argv[0]);
    }
    return pid;
}

// Asks the group to end, then checks every 2 ms for up to five seconds before killing it. The pid
// must be a child of this process that nobody has waited for yet, since waitpid returns the pid
// only once, when it collects the child.
void endProcess(pid_t pid) {
    ::kill(-pid, SIGTERM);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid, nullptr, WNOHANG) != pid) {
        if (Clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        ::usleep(2000);
    }
    ::kill(-pid, SIGKILL);  // anything the program left in its group
}

// The kernel gives the figure in kB: a line "VmRSS:  20480 kB" is cut to "20480 kB", and 20480 /
// 1024 gives 20 MiB. A status without that line gives 0.
double residentMiBOf(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        qFatal("process %d is gone", pid);
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return 0;
}

double processorMsOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        qFatal("process %d is gone", pid);
    }
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which may hold blanks, in its parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The first field after the parenthesis is the state, the third of the whole line, so indexes
    // 11 and 12 are fields 14 and 15. With 100 ticks a second, 150 user and 50 system ticks make
    // 2000 ms.
    const double ticks = fields[11].toDouble() + fields[12].toDouble();  // utime, stime
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A thread may end between the listing and the opening of its file; it is then left out of the
// map. The first number in schedstat is the time spent on a processor.
std::map<pid_t, double> threadProcessorNs(pid_t pid) {
    std::map<pid_t, double> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + u'/' + tid + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly)) {
            threads[tid.toInt()] = schedstat.readAll().split(' ').front().toDouble();
        }
    }
    return threads;
}

// With thread 10 going from 2000000 to 5000000 ns and a new thread 11 at 1000000, the result is 3
// + 1 = 4 ms. A thread that is only in the first reading adds nothing, so what it used before
// ending is not counted.
double processorMsBetween(const std::map<pid_t, double>& before,
                          const std::map<pid_t, double>& after) {
    double ns = 0;
    for (const auto& [tid, now] : after) {
        const auto then = before.find(tid);
        ns += now - (then != before.end() ? then->second : 0);
    }
    return ns / 1e6;
}

// Looks every 50 ms, and each change in the figure starts the quiet span afresh. The figure moves
// in whole clock ticks, so work that does not add up to a tick goes unnoticed. The five minutes
// count from the call, not from the last change.
void waitUntilIdle(pid_t pid, std::chrono::milliseconds quiet) {
    double last = processorMsOf(pid);
    Clock::time_point since = Clock::now();
    const Clock::time_point deadline = since + std::chrono::minutes(5);
    while (Clock::now() - since < quiet) {
        if (Clock::now() > deadline) {
            qFatal("process %d never came to rest", pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double now = processorMsOf(pid);
        if (now != last) {
            last = now;
            since = Clock::now();
        }
    }
}

// Fractions are cut to whole pixels. For a window of 1000 by 600 at (10, 20), the fractions (0.5,
// 0.25, 0.5, 0.5) give a part at (510, 170) of 500 by 300.
QRect DesktopSession::Window::part(const QRectF& fractions) const {
    return QRect(
        x + static_cast<int>(fractions.x() * width), y + static_cast<int>(fractions.y() * height),
        static_cast<int>(fractions.width() * width), static_cast<int>(fractions.height() * height));
}

DesktopSession::DesktopSession() {
    // One folder serves every session in this process. Being static, it is removed only at exit,
    // after a session's destructor has ended the programs that use it.
    static QTemporaryDir home;
    m_home = home.path().toStdString();
    const std::string runtime = m_home + "/runtime";
    QDir().mkpath(QString::fromStdString(runtime));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(QString::fromStdString(runtime),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);

    // The variables above must be set by now, because the environment is copied here. Xvfb picks a
    // free display itself and writes its number to descriptor 3 once it is ready; "99" becomes
    // DISPLAY ":99". With -noreset the server keeps its state when its last client leaves.
    const std::string display =
        spawnAndRead(Command({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten",
                              "tcp", "-noreset"},
                             environmentWith({})),
                     m_processes);
    if (display.empty()) {
        qFatal("Xvfb did not start");
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    // Without a name, xcb takes the display from DISPLAY, which has just been set. It returns a
    // connection object even on failure, so the error has to be asked for.
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection) != 0) {
        qFatal("cannot reach the virtual screen");
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // A program's answer to a ping goes to the root window.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // The bus comes before the window manager so that openbox, and whatever is started later,
    // inherits the bus address.
    startBus();
    m_processes.push_back(Command({"openbox", "--sm-disable"}, environmentWith({})).spawn());
    // The window manager is there once it names itself on the root window.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    const xcb_atom_t supporting = atom("_NET_SUPPORTING_WM_CHECK");
    while (true) {
        Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, m_root, supporting, XCB_ATOM_WINDOW, 0, 1),
                nullptr),
            &std::free);
        // A property that does not exist still brings a reply, with a value of length zero, so the
        // length decides and not the reply alone.
        if (reply && xcb_get_property_value_length(reply.get()) > 0) {
            break;
        }
        if (Clock::now() > deadline) {
            qFatal("openbox did not start");
        }
        ::usleep(20000);
    }
}

// Needs m_home with its runtime folder and DISPLAY in place. The daemon is kept from forking so
// that the pid noted is the daemon's own and can be ended later.
void DesktopSession::startBus() {
    const std::string address = spawnAndRead(
        Command({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                 "--address=unix:path=" + m_home + "/runtime/bus", "--print-address=3"},
                environmentWith({})),
        m_processes);
    if (address.empty()) {
        qFatal("the session bus did not start");
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    m_processes.push_back(
        Command({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, environmentWith({}))
            .spawn());
    // The accessibility bus is there once its launcher owns its name on the session bus.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    // The shell command finds the bus through the address set above. The pipeline's status is that
    // of grep, so it is 0 only when the bus answers that the name has an owner; a failed call
    // counts as not yet.
    while (std::system("dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                       "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                       "string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'") != 0) {
        if (Clock::now() > deadline) {
            qFatal("the accessibility bus did not start");
        }
        ::usleep(20000);
    }
}

// Ending in reverse order lets the programs leave while the screen and bus they depend on are
// still there.
DesktopSession::~DesktopSession() {
    xcb_disconnect(m_connection);
    // The screen, started first, goes last.
    for (auto pid = m_processes.rbegin(); pid != m_processes.rend(); ++pid) {
        endProcess(*pid);
    }
}

// The server creates an atom that does not exist yet, so XCB_ATOM_NONE comes back only when the
// request itself fails. Each call is a round trip to the server.
xcb_atom_t DesktopSession::atom(const char* name) {
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The length is asked in units of four bytes, so up to 4096 bytes of title are read. A window
// without this property gives an empty title.
std::string DesktopSession::titleOf(xcb_window_t window) {
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection,
                               xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"),
                                                atom("UTF8_STRING"), 0, 1024),
                               nullptr),
        &std::free);
    if (!reply) {
        return {};
    }
    // The value has no terminating zero, so its length is passed along.
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

// Returns the first match in the list's order, so two visible windows with one title are not told
// apart. Nothing is found until the window manager has listed the window.
std::optional<DesktopSession::Window> DesktopSession::shownWindow(const std::string& title) {
    Owned<xcb_get_property_reply_t> clients(
        xcb_get_property_reply(m_connection,
                               xcb_get_property(m_connection, 0, m_root, atom("_NET_CLIENT_LIST"),
                                                XCB_ATOM_WINDOW, 0, 1024),
                               nullptr),
        &std::free);
    if (!clients) {
        return std::nullopt;
    }
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(clients.get()));
    // The length is in bytes and a window id takes four: 12 bytes are three windows.
    const int count = xcb_get_property_value_length(clients.get()) / 4;
    for (int i = 0; i < count; ++i) {
        Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, windows[i]), nullptr),
            &std::free);
        // A window may vanish after the list was read, which gives a null reply here. The title is
        // asked last, since it costs further round trips.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            titleOf(windows[i]) != title) {
            continue;
        }
        Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, windows[i]),
                                   nullptr),
            &std::free);
        // A window's own geometry is relative to its parent, which may be the window manager's
        // frame, so its corner is translated to the root window to get screen pixels.
        Owned<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, windows[i], m_root, 0, 0),
                nullptr),
            &std::free);
        if (geometry && place) {
            return Window{windows[i], place->dst_x, place->dst_y, geometry->width,
                          geometry->height};
        }
    }
    return std::nullopt;
}

// The pid must be a child of this process, as waitpid tells of no others. The window is looked for
// first in each round, so one that is shown is returned before the process is checked.
DesktopSession::Window DesktopSession::waitForWindow(const std::string& title, pid_t pid) {
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(2);
    while (true) {
        if (const std::optional<Window> window = shownWindow(title)) {
            return *window;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            qFatal("the program ended before it showed \"%s\"", title.c_str());
        }
        if (Clock::now() > deadline) {
            qFatal("no window \"%s\" within two minutes", title.c_str());
        }
        ::usleep(1000);
    }
}

void DesktopSession::click(int x, int y) {
    // As a pointer device would: the pointer moves there, then the button goes down and up;
    // the server has them all once the round trip at the end comes back.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

// Reads the root window, so the result is what the screen shows there, overlapping windows
// included. The part must lie wholly on the screen; the server refuses one that reaches outside,
// and the result is then empty.
std::vector<std::uint8_t> DesktopSession::pixels(const QRect& part) {
    Owned<xcb_get_image_reply_t> image(
        xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                          static_cast<std::int16_t>(part.x()), static_cast<std::int16_t>(part.y()),
                          static_cast<std::uint16_t>(part.width()),
                          static_cast<std::uint16_t>(part.height()), ~0U),
            nullptr),
        &std::free);
    if (!image) {
        return {};
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    // Copied because the reply that owns the data is freed on return.
    return {data, data + xcb_get_image_data_length(image.get())};
}

bool DesktopSession::showsText(const QRect& part) {
    // Four bytes a pixel on the 24-bit screen: blue, green, red and a pad. A window not yet
    // painted shows what was there before it (another window, the screen's background); a
    // list's ground is white.
    const std::vector<std::uint8_t> data = pixels(part);
    std::size_t white = 0;
    std::size_t dark = 0;
    for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
        const int sum = data[i] + data[i + 1] + data[i + 2];
        // White must be exact, all three colours at 255, while dark means a sum below 300, an
        // average under 100 a colour.
        white += sum == 3 * 255 ? 1 : 0;
        dark += sum < 3 * 100 ? 1 : 0;
    }
    // More than four tenths of the pixels must be white and more than 20 dark. A part of 100 by
    // 100 has 40000 bytes, so 40000 / 4 * 4 / 10 asks for more than 4000 white pixels. Empty data
    // fails, as 0 is not above 0.
    return white > data.size() / 4 * 4 / 10 && dark > 20;
}

// Throws away what is already queued, so that a late answer to an earlier round of pings is not
// counted in a new measurement.
void DesktopSession::drainEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        std::free(event);
    }
}

// Keeps the time of the last answer and the longest gap between answers. Answers read at 2, 4, 90
// and 92 ms give 86, the gap from 4 to 90.
double DesktopSession::longestUnanswered(const Window& window, const std::function<bool()>& done,
                                         std::chrono::milliseconds tail) {
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    drainEvents();
    const Clock::time_point start = Clock::now();
    Clock::time_point lastAnswer = start;
    double longest = 0;
    std::uint32_t sent = 0;
    std::optional<Clock::time_point> doneAt;
    const Clock::time_point deadline = start + std::chrono::minutes(2);
    // Pinging goes on for the tail after done first returns true, so that a stall following right
    // behind the result is still measured.
    while (!doneAt || Clock::now() - *doneAt < tail) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window.id;
        message.type = protocols;
        message.data.data32[0] = ping;
        // The number makes each ping distinct, but answers are not matched to it: any answer for
        // this window ends the gap.
        message.data.data32[1] = ++sent;
        message.data.data32[2] = window.id;
        xcb_send_event(m_connection, 0, window.id, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        // xcb only buffers requests; without the flush the ping could stay unsent while this loop
        // waits for its answer.
        xcb_flush(m_connection);
        const Clock::time_point wait = Clock::now() + std::chrono::milliseconds(2);
        while (Clock::now() < wait) {
            pollfd watch{
                .fd = xcb_get_file_descriptor(m_connection), .events = POLLIN, .revents = 0};
            ::poll(&watch, 1, 1);
            // Runs whatever poll returned, because earlier round trips, such as those made inside
            // done, may have read events into xcb's own queue, where poll cannot see them.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event);
                // The top bit marks an event sent by another client, as ping answers are, and is
                // masked off before the type is compared.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                    answer->data.data32[0] == ping && answer->data.data32[2] == window.id) {
                    const Clock::time_point now = Clock::now();
                    longest = std::max(longest, sinceMs(lastAnswer, now));
                    lastAnswer = now;
                }
                std::free(event);
            }
        }
        // Called on this same thread between pings, so a slow done delays the reading of answers
        // and lengthens the gap measured. It is not asked again once it has returned true.
        if (!doneAt && done()) {
            doneAt = Clock::now();
        }
        // The two minutes cover the whole call, tail included.
        if (Clock::now() > deadline) {
            qFatal("the program did not get there within two minutes");
        }
    }
    // Counts the silence still running at the end too; a program that never answered gives the
    // full length of the call.
    return std::max(longest, sinceMs(lastAnswer, Clock::now()));
}

}  // namespace bench
