/*
 * Exercises the program's desktop side against real sockets, lock files, child processes and
 * environment variables. initTestCase points the runtime and config folders into one temporary
 * folder that the tests share, so a test that claims a store there uses a store name of its own.
 * The tests of running copies mostly take one path: a first OneCopy claims a store and listens, a
 * later one claims the same store, and a signal spy on the first counts the requests that arrive
 * once the event loop turns. The tray, autostart and notification tests check texts, files and
 * callbacks directly.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <future>

#include "platform/desktop/DesktopNotifications.h"
#include "platform/desktop/OneCopy.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/system/Autostart.h"
#include "support/EventLoop.h"

using platform::OneCopy;

Q_DECLARE_METATYPE(OneCopy::Claim)

namespace {

// Also the stem of the autostart entry's file name: the entry lies at autostart/ plus this id plus
// ".desktop" in the config folder.
const QString kAppId = QStringLiteral("example.taskerel.MorvickViewer");
const QString kName = QStringLiteral("Morvick Viewer V3.0");
// The tests that use this path look at the entry's text and never start it, so nothing has to
// exist there.
const QString kProgram = QStringLiteral("/opt/morvick/bin/morvick-viewer");

// A socket file with nobody behind it, as a copy that was killed leaves it.
void leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // A failed check in a helper returns from the helper alone: the calling test is marked as
    // failed but runs on.
    QVERIFY(fd >= 0);
    // Zeroed as a whole, so that the path copied in below is followed by a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Strictly less, as one byte of sun_path has to stay zero to end the name.
    QVERIFY(static_cast<std::size_t>(name.size()) < sizeof(address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    // Binding makes the socket file, and closing the descriptor does not remove it. As nobody
    // listens, a later connect to the file is refused, and a later bind to the same path fails
    // until the file is deleted.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// A socket of the kind the local requests use, at the path, bound or connected as `use` does;
// -1 when the path does not fit a socket's address or `use` fails.
template <typename Use>
int socketAt(const QString& path, Use use) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
        return -1;
    }
    std::copy(name.begin(), name.end(), address.sun_path);
    // The callable decides what the socket becomes and tells by its result whether that worked; on
    // false the descriptor is closed here, so a caller that gets -1 has nothing to close.
    if (!use(fd, reinterpret_cast<sockaddr*>(&address), socklen_t{sizeof(address)})) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor from here on and has to close it.
    return fd;
}

// A connection to the socket at the path that sends nothing; -1 when none can be made.
int connectTo(const QString& path) {
    // A local stream connection stands as soon as it is queued at the listener, before the other
    // side accepts it. The tests can therefore connect from the very thread that the listening
    // copy lives in.
    return socketAt(path, [](int fd, const sockaddr* address, socklen_t size) {
        return ::connect(fd, address, size) == 0;
    });
}

// A socket that takes connections and never reads them, as a compositor that hangs.
int listenSilently(const QString& path) {
    // The kernel completes connections into the queue although accept is never called. A client
    // can thus connect and send, and then waits for an answer that does not come.
    return socketAt(path, [](int fd, const sockaddr* address, socklen_t size) {
        return ::bind(fd, address, size) == 0 && ::listen(fd, 4) == 0;
    });
}

// The id of a process that has ended.
qint64 goneProcess() {
    QProcess shell;
    // The shell prints its own process id. Once waitForFinished has returned, the shell has ended
    // and been collected, so the id names no live process. With no output the result is 0.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    shell.waitForFinished();
    return shell.readAllStandardOutput().trimmed().toLongLong();
}

}  // namespace

// Qt Test runs the private slots in the order declared, initTestCase before all others. A slot
// whose name ends in _data supplies the rows for the slot of the same name without the ending,
// which then runs once for each row.
class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // First: it looks at what the process loaded before any copy listened.
    void laterStartDuringTheFirstsStartIsAnswered();
    void secondStartOnAStoreAsksTheFirst();
    void onlyTheShowRequestIsAnswered();
    void laterStartPassesItsActivationToken();
    void laterStartHandsOverWhenTheCompositorGivesNoToken_data();
    void laterStartHandsOverWhenTheCompositorGivesNoToken();
    void senderThatSendsNothingIsLetGo();
    void storesAreToldApartByTheirFile_data();
    void storesAreToldApartByTheirFile();
    void goneCopysLockAndSocketAreTakenOver();
    void silentHolderIsNotTakenOver();
    void trayShowsWhetherUpdatesWait();
    void trayMenuAsksForWhatEachEntrySays();
    void autostartEntryWrittenAndRemoved();
    void autostartEntryIsValid();
    void autostartEntryStartsTheProgramWhereverItLies_data();
    void autostartEntryStartsTheProgramWhereverItLies();
    void autostartFolderThatCannotBeMade();
    void notificationsWithoutAServiceSaySoOnce();

private:
    // Shared by the tests and deleted with its contents when the test object goes.
    QTemporaryDir m_dir;
};

void TestDesktop::initTestCase() {
    // A check that fails in initTestCase keeps the tests from running at all, so none of them can
    // touch the user's real folders by mistake.
    QVERIFY(m_dir.isValid());
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // The XDG rules want a runtime folder that its owner alone can enter (mode 0700), while mkpath
    // leaves the mode to the process's umask.
    QVERIFY(QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // The folder is only named here, not made.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    // No session bus at all: the notifications find no service.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + runtime + "/no-bus"));
}

void TestDesktop::laterStartDuringTheFirstsStartIsAnswered() {
    const QString store = m_dir.filePath(QStringLiteral("starting.mdb"));
    OneCopy first;
    QSignalSpy asked(&first, &OneCopy::showRequested);
    // The claim alone takes the store; other starts cannot be answered before listen.
    QCOMPARE(first.claim(store), OneCopy::Claim::First);
    // A later start while the first still starts: it holds the store but does not listen yet.
    std::future<OneCopy::Claim> later =
        std::async(std::launch::async, [store] { return OneCopy().claim(store); });
    // Six of the later start's tries, 50 ms apart: one that did not wait would end at its first.
    QTest::qWait(300);
    // A wait of zero only polls: timeout means that the later claim is still running. This works
    // because std::launch::async gave it a thread of its own; a deferred task would report another
    // status.
    QCOMPARE(later.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    QVERIFY2(first.listen(), qPrintable(first.problem()));
    // This blocks the thread that `first` belongs to, so the later start has to get its result
    // without this thread's event loop turning. The signal is then looked for with QTRY_COMPARE,
    // which does turn the loop.
    QCOMPARE(later.get(), OneCopy::Claim::AskedToShow);
    QTRY_COMPARE(asked.count(), 1);
}

void TestDesktop::secondStartOnAStoreAsksTheFirst() {
    const QString store = m_dir.filePath(QStringLiteral("asks.mdb"));
    {
        // The inner scope ends the first copy: its destructor has to release the store before the
        // claim below it is made.
        OneCopy first;
        QSignalSpy asked(&first, &OneCopy::showRequested);
        QCOMPARE(first.claim(store), OneCopy::Claim::First);
        QVERIFY(first.listen());
        OneCopy second;
        QCOMPARE(second.claim(store), OneCopy::Claim::AskedToShow);
        QTRY_COMPARE(asked.count(), 1);
        // A temporary copy that is gone at the end of the statement, while `second` still lives: a
        // copy that only asked holds nothing that stops others from asking.
        QCOMPARE(OneCopy().claim(store), OneCopy::Claim::AskedToShow);
        QTRY_COMPARE(asked.count(), 2);
    }
    // Once the first copy has ended, the next start is the first again.
    OneCopy next;
    QCOMPARE(next.claim(store), OneCopy::Claim::First);
}

void TestDesktop::onlyTheShowRequestIsAnswered() {
    const QString store = m_dir.filePath(QStringLiteral("requests.mdb"));
    OneCopy first;
    QSignalSpy asked(&first, &OneCopy::showRequested);
    QCOMPARE(first.claim(store), OneCopy::Claim::First);
    QVERIFY(first.listen());
    const QString socket = OneCopy::socketPath(store);
    // The result tells that the request was sent, not that it meant anything to the receiver, so
    // it is true for the three ignored ones as well.
    QVERIFY(platform::sendRequest(socket, "quit", 1000));
    // Begins with the accepted word; a comparison by prefix would count it and make the total 2.
    QVERIFY(platform::sendRequest(socket, "show please", 1000));
    QVERIFY(platform::sendRequest(socket, QByteArray(300, 'x'), 1000));
    QVERIFY(platform::sendRequest(socket, "show", 1000));
    QTRY_COMPARE(asked.count(), 1);
    // The others were sent before it: they are read once the event loop has gone idle, and none
    // of them counts.
    testsupport::untilIdle();
    QCOMPARE(asked.count(), 1);
    // The signal's one argument looked at here is the activation token, empty for a request that
    // carries none.
    QCOMPARE(asked.front().front().toString(), QString());
}

void TestDesktop::laterStartPassesItsActivationToken() {
    const QString store = m_dir.filePath(QStringLiteral("token.mdb"));
    OneCopy first;
    QSignalSpy asked(&first, &OneCopy::showRequested);
    QCOMPARE(first.claim(store), OneCopy::Claim::First);
    QVERIFY(first.listen());
    // As the desktop's launcher gives it to the program it starts.
    qputenv("XDG_ACTIVATION_TOKEN", "kwin-4711_TIME123");
    const OneCopy::Claim claim = OneCopy().claim(store);
    // Taken back before the first check, since a failing QCOMPARE returns at once and would leave
    // the token set for the tests that follow.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    QCOMPARE(claim, OneCopy::Claim::AskedToShow);
    QTRY_COMPARE(asked.count(), 1);
    QCOMPARE(asked.front().front().toString(), QStringLiteral("kwin-4711_TIME123"));
    // Asked again without a token: the argument has to be empty, so the first copy does not hand
    // out the earlier token a second time.
    QCOMPARE(OneCopy().claim(store), OneCopy::Claim::AskedToShow);
    QTRY_COMPARE(asked.count(), 2);
    QCOMPARE(asked.back().front().toString(), QString());
}

void TestDesktop::laterStartHandsOverWhenTheCompositorGivesNoToken_data() {
    QTest::addColumn<bool>("silent");
    QTest::newRow("no compositor behind the name") << false;
    QTest::newRow("a compositor that never answers") << true;
}

void TestDesktop::laterStartHandsOverWhenTheCompositorGivesNoToken() {
    QFETCH(bool, silent);
    const QString store = m_dir.filePath(QStringLiteral("untokened.mdb"));
    const QString compositor = m_dir.filePath(QStringLiteral("compositor"));
    // Both rows use this path. A socket file left by an earlier row would make bind fail, and the
    // row without a compositor needs a name with nothing behind it.
    QFile::remove(compositor);
    const int listening = silent ? listenSilently(compositor) : -1;
    QVERIFY(!silent || listening >= 0);
    OneCopy first;
    QSignalSpy asked(&first, &OneCopy::showRequested);
    QCOMPARE(first.claim(store), OneCopy::Claim::First);
    QVERIFY(first.listen());
    // A later start in a Wayland session whose launcher gave it no token: it asks for one.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Wayland clients take an absolute path here as the socket itself instead of looking for the
    // name in the runtime folder.
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(compositor));
    // Qt chose this process's platform when the application object was made, so the change reaches
    // only code that reads the variable later.
    qputenv("QT_QPA_PLATFORM", "wayland");
    QElapsedTimer took;
    took.start();
    std::future<OneCopy::Claim> later =
        std::async(std::launch::async, [store] { return OneCopy().claim(store, kAppId); });
    // Far beyond the short wait for a token, far short of the wait for a running copy that
    // does not answer: a start that waited on the compositor until it answers would not end.
    const bool ended = later.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Read before the clean-up, so that the time covers the claim alone. The environment is then
    // restored ahead of the checks, any of which may return early.
    const qint64 elapsed = took.elapsed();
    if (platform.isNull()) {
        qunsetenv("QT_QPA_PLATFORM");
    } else {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    qunsetenv("WAYLAND_DISPLAY");
    if (!ended) {
        // The claim ends once the compositor goes.
        ::close(listening);
        // A future made by std::async waits for its task in its destructor. Leaving the test with
        // the compositor's socket still open would therefore hang here instead of failing.
        later.wait();
        QFAIL("the later start waited on the compositor for good");
    }
    if (listening >= 0) {
        ::close(listening);
    }
    QCOMPARE(later.get(), OneCopy::Claim::AskedToShow);
    // Tighter than the 10 s above: a claim that took 3 s would pass that wait and fail here.
    QVERIFY2(elapsed < 2500, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    QTRY_COMPARE(asked.count(), 1);
    QCOMPARE(asked.front().front().toString(), QString());
}

void TestDesktop::senderThatSendsNothingIsLetGo() {
    const QString store = m_dir.filePath(QStringLiteral("idle.mdb"));
    OneCopy first;
    QSignalSpy asked(&first, &OneCopy::showRequested);
    QCOMPARE(first.claim(store), OneCopy::Claim::First);
    QVERIFY(first.listen());
    // Connections that send nothing, as a stray program may keep them.
    std::vector<int> idle;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(connectTo(OneCopy::socketPath(store)));
        QVERIFY(idle.back() >= 0);
    }
    // At the end of the stream recv gives 0; on a connection still open with nothing to read it
    // gives -1 at once because of MSG_DONTWAIT. Only the first counts as closed.
    const auto closedByTheCopy = [](int fd) {
        char byte = 0;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    };
    QElapsedTimer waited;
    waited.start();
    // The macro turns the event loop between its tries, which lets the first copy accept the
    // connections and later drop them.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(), closedByTheCopy), 15000);
    // A few seconds, not at once: a later start that is slow to send still has its say.
    QVERIFY2(waited.elapsed() >= 1000, qPrintable(QString::number(waited.elapsed())));
    for (const int fd : idle) {
        ::close(fd);
    }
    // The idle connections must not have used up the listener: a proper request still gets
    // through.
    QVERIFY(platform::sendRequest(OneCopy::socketPath(store), "show", 1000));
    QTRY_COMPARE(asked.count(), 1);
}

void TestDesktop::storesAreToldApartByTheirFile_data() {
    QTest::addColumn<QString>("other");  // another name of the store, relative to the folder
    QTest::addColumn<bool>("same");
    QTest::newRow("the same path") << "a/data.mdb" << true;
    QTest::newRow("through its folder's parent") << "a/../a/./data.mdb" << true;
    QTest::newRow("through a link to its folder") << "link/data.mdb" << true;
    QTest::newRow("another file in the folder") << "a/other.mdb" << false;
    QTest::newRow("the same name in another folder") << "b/data.mdb" << false;
}

void TestDesktop::storesAreToldApartByTheirFile() {
    QFETCH(QString, other);
    QFETCH(bool, same);
    // A folder for each row, since the rows reuse the names a, b and link.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("b")));
    // QFile::link takes the target first: "link" becomes a symbolic link to "a".
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("link"))));
    const QString store = dir.filePath(QStringLiteral("a/data.mdb"));
    // data.mdb is never created, only the folders are. Two names of one store thus have to lead to
    // one socket path even when the file does not exist yet.
    QCOMPARE(OneCopy::socketPath(store) == OneCopy::socketPath(dir.filePath(other)), same);

    OneCopy first;
    QCOMPARE(first.claim(store), OneCopy::Claim::First);
    QVERIFY(first.listen());
    OneCopy second;
    // For two different stores both copies are First at the same time, as neither claim is
    // released before the end of the test.
    QCOMPARE(second.claim(dir.filePath(other)),
             same ? OneCopy::Claim::AskedToShow : OneCopy::Claim::First);
}

void TestDesktop::goneCopysLockAndSocketAreTakenOver() {
    const QString store = m_dir.filePath(QStringLiteral("gone.mdb"));
    const QString socket = OneCopy::socketPath(store);
    QFile lock(socket + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // The layout is QLockFile's: process id, program name, host name, a line each. The host has to
    // be this machine, because a process id from another host cannot be checked here and the lock
    // would not count as left behind.
    lock.write(QByteArray::number(goneProcess()) + "\nmorvick-viewer\n" +
               QSysInfo::machineHostName().toUtf8() + '\n');
    // Closing writes the buffered lines out; before that the claim could find an empty lock file.
    lock.close();
    leaveDeadSocket(socket);

    OneCopy first;
    QSignalSpy asked(&first, &OneCopy::showRequested);
    QCOMPARE(first.claim(store), OneCopy::Claim::First);
    // The dead socket file is still in the way of a plain bind, so this also shows that listen
    // replaces it.
    QVERIFY(first.listen());
    QCOMPARE(OneCopy().claim(store), OneCopy::Claim::AskedToShow);
    QTRY_COMPARE(asked.count(), 1);
}

void TestDesktop::silentHolderIsNotTakenOver() {
    const QString store = m_dir.filePath(QStringLiteral("silent.mdb"));
    // A copy that holds the store but never listens: this process itself.
    QLockFile holder(OneCopy::socketPath(store) + QStringLiteral(".lock"));
    QVERIFY(holder.tryLock(0));
    OneCopy late;
    // The lock's owner is alive, so the claim may not take it over; with no socket to ask, it has
    // to give up with NoAnswer rather than First.
    QCOMPARE(late.claim(store), OneCopy::Claim::NoAnswer);
    // The message has to name the process that holds the store, which here is the test's own.
    QVERIFY2(late.problem().contains(QString::number(QCoreApplication::applicationPid())),
             qPrintable(late.problem()));
    // The lock file of a live holder has to survive the failed claim.
    QVERIFY(QFile::exists(holder.fileName()));
}

void TestDesktop::trayShowsWhetherUpdatesWait() {
    QPixmap picture(32, 32);
    picture.fill(Qt::darkCyan);
    platform::TrayIcon tray(QIcon(picture), kName, kAppId, {});
    // Icons cannot be compared for equality, so the test compares the pixels they draw. The lambda
    // asks the tray anew at each call.
    const auto image = [&tray] { return tray.icon().pixmap(32, 32).toImage(); };
    const QImage plain = image();
    QCOMPARE(tray.toolTip(), kName);

    tray.setUpdatesWaiting(true);
    QCOMPARE(tray.toolTip(), kName + QStringLiteral("\nNew Updates"));
    QVERIFY(image() != plain);
    tray.setUpdatesWaiting(false);
    QCOMPARE(tray.toolTip(), kName);
    QCOMPARE(image(), plain);
}

void TestDesktop::trayMenuAsksForWhatEachEntrySays() {
    QStringList asked;
    // Makes one callback for each menu entry. It keeps the pointer alone, which is enough for
    // string literals, as they last as long as the program.
    const auto note = [&asked](const char* what) {
        return [&asked, what] { asked << QLatin1String(what); };
    };
    platform::TrayIcon tray(QIcon(), kName, kAppId,
                            {.showCurrentWindow = note("show"),
                             .viewUpdates = note("view updates"),
                             .updateNow = note("update now"),
                             .moreOptions = note("more options"),
                             .exitProgram = note("exit")});
    QStringList texts;
    // Texts and callbacks are gathered in the same pass, so an entry wired to its neighbour's
    // action shows as two swapped words in the second list.
    for (QAction* action : tray.menu().actions()) {
        texts << action->text();
        action->trigger();
    }
    QCOMPARE(texts, (QStringList{"Show Morvick Viewer V3.0", "View Updates", "Update Now",
                                 "More options…", "Exit"}));
    QCOMPARE(asked, (QStringList{"show", "view updates", "update now", "more options", "exit"}));
}

void TestDesktop::autostartEntryWrittenAndRemoved() {
    const QString path = platform::autostartEntryPath(kAppId);
    QCOMPARE(path, m_dir.filePath(QStringLiteral("config/autostart/") + kAppId + ".desktop"));

    platform::AutostartOutcome outcome = platform::setAutostart(kAppId, kName, kProgram, true);
    QVERIFY2(outcome.done, qPrintable(outcome.message));
    QVERIFY(outcome.message.contains(path));
    QFile entry(path);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    entry.close();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    // The line breaks on both sides make this match a whole line, and keep "Exec=" from being
    // found inside "TryExec=".
    QVERIFY(text.contains("\nExec=/opt/morvick/bin/morvick-viewer --minimized\n"));
    QVERIFY(text.contains("\nTryExec=/opt/morvick/bin/morvick-viewer\n"));
    QVERIFY(text.contains("\nName=Morvick Viewer V3.0\n"));
    // Written again, it is the same entry.
    QVERIFY(platform::setAutostart(kAppId, kName, kProgram, true).done);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(entry.readAll(), text);
    entry.close();

    outcome = platform::setAutostart(kAppId, kName, kProgram, false);
    QVERIFY2(outcome.done, qPrintable(outcome.message));
    QVERIFY(outcome.message.startsWith(QStringLiteral("Removed")));
    QVERIFY(!QFile::exists(path));
    // Removing an entry that is not there succeeds too; only the message differs.
    outcome = platform::setAutostart(kAppId, kName, kProgram, false);
    QVERIFY(outcome.done);
    QVERIFY(outcome.message.startsWith(QStringLiteral("There was no")));
}

void TestDesktop::autostartEntryIsValid() {
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) {
        QSKIP("desktop-file-validate is not installed (Debian desktop-file-utils)");
    }
    QVERIFY(platform::setAutostart(kAppId, kName, kProgram, true).done);
    QProcess validate;
    validate.start(validator, {platform::autostartEntryPath(kAppId)});
    QVERIFY(validate.waitForFinished());
    const QByteArray said = validate.readAllStandardOutput() + validate.readAllStandardError();
    // The validator can print a warning and still exit with 0, so its output has to be empty as
    // well.
    QVERIFY2(validate.exitCode() == 0 && said.isEmpty(), said.constData());
    QVERIFY(platform::setAutostart(kAppId, kName, kProgram, false).done);
}

void TestDesktop::autostartEntryStartsTheProgramWhereverItLies_data() {
    // The folder that the program lies in.
    QTest::addColumn<QString>("folder");
    // Each folder name holds characters that mean something to the desktop entry format, to its
    // Exec quoting or to a shell. A character escaped once too little or too often gives another
    // path, and the program is not found.
    QTest::newRow("plain") << "bin";
    QTest::newRow("blanks and a tab") << "my programs\tand more";
    QTest::newRow("quotes") << R"(the "best" one's)";
    QTest::newRow("dollar and backtick") << "$HOME `id`";
    QTest::newRow("backslashes") << R"(a\b\\c\)";
    QTest::newRow("shell words") << "a;b&c|d<e>f(g)*?#~";
    QTest::newRow("newline") << "two\nlines";
    QTest::newRow("not ASCII") << "Ærøskøbing ünïcødé";
}

void TestDesktop::autostartEntryStartsTheProgramWhereverItLies() {
    // GLib's launcher, as the GNOME and Xfce sessions read the entry.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (launcher.isEmpty()) {
        QSKIP("gio is not installed (Debian libglib2.0-bin)");
    }
    QFETCH(QString, folder);
    QTemporaryDir place;
    QVERIFY(QDir(place.path()).mkpath(folder));
    // A stand-in for the program that notes the arguments it was started with.
    const QString said = place.filePath(QStringLiteral("said"));
    const QString program = place.filePath(folder + QStringLiteral("/morvick-viewer"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Prints the script's own path and then each argument on a line of its own. The output file
    // comes in through the environment, so its path needs no quoting inside the script.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$SAID\"\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    QVERIFY(platform::setAutostart(kAppId, kName, program, true).done);
    const auto launch = [&] {
        QProcess gio;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SAID"), said);
        // The launched program inherits this from gio, which is how SAID reaches the script.
        gio.setProcessEnvironment(environment);
        gio.start(launcher, {QStringLiteral("launch"), platform::autostartEntryPath(kAppId)});
        return gio.waitForFinished() && gio.exitStatus() == QProcess::NormalExit &&
               gio.exitCode() == 0;
    };

    QVERIFY(launch());
    QFile arguments(said);
    // gio can end before the program it started has written anything, so the test waits for the
    // file to have content before it reads it.
    QTRY_VERIFY(arguments.size() > 0);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(arguments.readAll()), program + QStringLiteral("\n--minimized\n"));

    // Once the program is gone, the session passes the entry over.
    QVERIFY(QFile::remove(program));
    QVERIFY(!launch());
    // The rows share one entry path; the next one starts without an entry.
    QVERIFY(platform::setAutostart(kAppId, kName, program, false).done);
}

void TestDesktop::autostartFolderThatCannotBeMade() {
    // A file stands where the folder would go.
    const QString config = m_dir.filePath(QStringLiteral("blocked"));
    QFile blocker(config + QStringLiteral("/autostart"));
    QVERIFY(QDir().mkpath(config));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const platform::AutostartOutcome outcome =
        platform::setAutostart(kAppId, kName, kProgram, true);
    // Put back before the checks, as a failing one would leave later code with the blocked folder.
    qputenv("XDG_CONFIG_HOME", before);
    QVERIFY(!outcome.done);
    QVERIFY2(outcome.message.contains(config + QStringLiteral("/autostart")),
             qPrintable(outcome.message));
    // Nothing was written into the file that stands in the way.
    QCOMPARE(QFileInfo(blocker.fileName()).size(), 0);
}

void TestDesktop::notificationsWithoutAServiceSaySoOnce() {
    platform::DesktopNotifications notifications(kName, kAppId);
    QSignalSpy clicked(&notifications, &platform::DesktopNotifications::clicked);
    // Swallows one matching warning, and fails the test if that warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("no desktop notification service")));
    notifications.notify(QStringLiteral("New Updates"), QStringLiteral("1 update logged:\nL"));
    // Said once: a second warning would fail the test as unexpected.
    notifications.notify(QStringLiteral("New Updates"), QStringLiteral("1 update logged:\nL"));
    testsupport::untilIdle();
    QCOMPARE(clicked.count(), 0);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
