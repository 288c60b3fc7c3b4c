#pragma once

#include <spawn.h>
#include <sys/types.h>
#include <xcb/xcb.h>

#include <QRect>
#include <QRectF>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The program to measure: this build's, or another named in MORVICK_BENCH_PROGRAM (an earlier
// build, to set its figures beside).
std::string programUnderTest(const char* thisBuild);

// The environment programs start in: this process's own, with the variables given set anew.
std::vector<std::string> environmentWith(const std::vector<std::string>& variables);

// One program's command line and environment, ready for exec.
class Command {
public:
    Command(std::vector<std::string> arguments, std::vector<std::string> environment);
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Started in a process group of its own, its output and errors dropped unless other file
    // actions are given.
    pid_t spawn(posix_spawn_file_actions_t* actions = nullptr) const;

private:
    std::vector<std::string> m_arguments;
    std::vector<std::string> m_environment;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

// Starts the command with its descriptor 3 on a pipe, notes its id, and returns the first line
// it writes there: what Xvfb and the bus say once they are ready.
std::string spawnAndRead(const Command& command, std::vector<pid_t>& processes);

// Ends the process (its group too) and waits for it.
void endProcess(pid_t pid);

// What a process of this machine costs now: its resident memory and the processor time of all
// its threads, read from /proc.
double residentMiBOf(pid_t pid);
double processorMsOf(pid_t pid);
// The processor time each thread of the process has had, in nanoseconds, by thread id: finer
// than the process's own figure, which counts in ticks of 10 ms.
std::map<pid_t, double> threadProcessorNs(pid_t pid);
// What the threads had between two readings, those that began meanwhile too.
double processorMsBetween(const std::map<pid_t, double>& before,
                          const std::map<pid_t, double>& after);
// Waits until the process has used no processor time for the quiet span: its start, first pass
// and first paints are over.
void waitUntilIdle(pid_t pid, std::chrono::milliseconds quiet = std::chrono::milliseconds(500));

// A user's desktop of its own, as the program meets it: a virtual screen (Xvfb), a window
// manager (openbox), and a session bus with the accessibility bus on it. Its variables are set
// in this process's environment, so that the programs it starts, and a QApplication made
// afterwards, live on it. The benchmark watches the screen through a connection of its own.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // A top-level window's client area, in the screen's pixels.
    struct Window {
        xcb_window_t id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        // The part given as fractions of the client area, in the screen's pixels.
        QRect part(const QRectF& fractions) const;
    };
    // Waits for a window of the title that the window manager manages, mapped; the process
    // must not end meanwhile.
    Window waitForWindow(const std::string& title, pid_t pid);
    std::optional<Window> shownWindow(const std::string& title);

    // A click of the first button at the point of the screen, as a user's: through the X test
    // extension; returns once the server has it.
    void click(int x, int y);
    // Whether the part of the screen shows dark text on a light ground, as a filled list does.
    bool showsText(const QRect& part);
    // The part of the screen as it is now.
    std::vector<std::uint8_t> pixels(const QRect& part);

    // Sends the window a ping every couple of milliseconds, as a window manager does to see a
    // program still answer, until `done` says so (asked between pings), then for the tail
    // given; returns the longest time the program answered none, from the call on. A program
    // answers on its GUI thread, where it also paints: no frame can come in such a gap.
    double longestUnanswered(const Window& window, const std::function<bool()>& done,
                             std::chrono::milliseconds tail = std::chrono::milliseconds(100));

private:
    xcb_atom_t atom(const char* name);
    std::string titleOf(xcb_window_t window);
    void startBus();
    void drainEvents();

    std::string m_home;
    std::vector<pid_t> m_processes;  // the screen first
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

}  // namespace bench
