// The text viewer's launches on the desktops a user meets. MORVICK_TEST_DESKTOP "gnome" gives
// freedesktop associations as a GNOME desktop has them: plain text to a stand-in viewer, and
// programs, archives, scripts, desktop entries and web addresses to a stand-in that would run
// them. "generic" gives no associations and a stand-in text editor on the path. Every
// stand-in notes its arguments, and the general openers on the path note that they ran.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/Error.h"
#include "platform/desktop/DesktopSystem.h"
#include "platform/system/LaunchPlan.h"

using platform::DesktopSystem;
using platform::LaunchPlan;

// The launchPlans table has a column of this enum, and QTest stores and fetches column values by
// their metatype.
Q_DECLARE_METATYPE(LaunchPlan::Kind)

namespace {

// Programs that open a file by its type, and so may run it.
const QStringList kGeneralOpeners{
    "xdg-open", "gio",         "gvfs-open", "gnome-open", "kde-open", "kde-open5",       "exo-open",
    "mimeopen", "run-mailcap", "see",       "wine",       "java",     "sensible-browser"};

}  // namespace

class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void launchPlans_data();
    void launchPlans();
    void anyFileOpensAsText_data();
    void anyFileOpensAsText();
    void emptyPathStartsTheViewerAlone();
    void notepadGetsThePathAsOneArgument_data();
    void notepadGetsThePathAsOneArgument();
    void failedOpensSayWhy_data();
    void failedOpensSayWhy();

private:
    bool gnome() const { return m_desktop == QLatin1String("gnome"); }
    // The stand-in that shows plain text on this desktop.
    QString textViewer() const { return gnome() ? m_apps + "/text-viewer" : m_bin + "/mousepad"; }
    // An empty body writes the recording script. Another body is written as it stands, which lets
    // a row put a program in place that exists and may be executed but can't start.
    void writeStandIn(const QString& path, const QByteArray& body = QByteArray()) const;
    // Waits for the stand-in of that name to note its arguments; gives them and forgets them.
    QStringList argumentsOf(const QString& name);
    // The stand-ins that noted anything, by name.
    QStringList started() const;
    // Launches notepad.exe with pathText as the rest of the command line. An empty result means
    // the launch raised no error; otherwise it is the error's message.
    QString open(const QString& pathText);

    // Holds all the folders below and is deleted with the test object, so nothing is written to
    // the user's own settings or data.
    QTemporaryDir m_dir;
    QString m_desktop;
    // Full paths set by initTestCase(). m_bin becomes the whole PATH, m_apps is reached through
    // desktop entries alone, m_out takes the records, and m_files is the current folder that
    // relative names start from.
    QString m_bin, m_apps, m_out, m_files;
};

// A QVERIFY that fails in here marks the test as failed but returns from this helper alone, so the
// caller still goes on.
void TestLaunch::writeStandIn(const QString& path, const QByteArray& body) const {
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The script's own file name is written into it, so bin/mousepad records to out/mousepad and
    // then makes out/mousepad.done. The loop's output is closed before the second file appears, so
    // the .done file means that the record is complete. With no arguments the record is still
    // made, but empty.
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    // Built-ins only: the path holds no other program. NUL parts each argument from the next.
    script.write(
        body.isEmpty()
            ? "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$MORVICK_TEST_OUT/" +
                  name + "\"\n: > \"$MORVICK_TEST_OUT/" + name + ".done\"\n"
            : body);
    // The script has to be closed before it is started: its text must be on disk, and Linux
    // refuses to execute a file that is still open for writing.
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner));
}

void TestLaunch::initTestCase() {
    m_desktop = qEnvironmentVariable("MORVICK_TEST_DESKTOP", QStringLiteral("generic"));
    QVERIFY(m_desktop == QLatin1String("gnome") || m_desktop == QLatin1String("generic"));
    QVERIFY(m_dir.isValid());
    const QDir root(m_dir.path());
    m_bin = root.filePath(QStringLiteral("bin"));
    m_apps = root.filePath(QStringLiteral("apps"));
    m_out = root.filePath(QStringLiteral("out"));
    m_files = root.filePath(QStringLiteral("files"));
    const QString data = root.filePath(QStringLiteral("data"));
    const QString config = root.filePath(QStringLiteral("config"));
    // The two system folders stay empty. They take the place of the machine's own data and
    // configuration folders, so that applications installed there can't be found and change a
    // result.
    for (const QString& folder : {m_bin, m_apps, m_out, m_files, data + "/applications", config,
                                  root.filePath("system-data"), root.filePath("system-config")}) {
        QVERIFY(QDir().mkpath(folder));
    }
    for (const QString& opener : kGeneralOpeners) {
        writeStandIn(m_bin + u'/' + opener);
    }
    if (gnome()) {
        writeStandIn(m_apps + "/text-viewer");
        writeStandIn(m_apps + "/runner");
        // The list ends in a semicolon, as a desktop entry's MimeType line does, so the split
        // further down yields an empty last piece that has to be passed over.
        const QByteArray runs =
            "application/x-ms-dos-executable;application/x-msdownload;application/"
            "x-java-archive;application/x-shellscript;application/x-executable;application/"
            "x-desktop;application/octet-stream;text/html;x-scheme-handler/http;"
            "x-scheme-handler/https;x-scheme-handler/file;";
        QFile text(data + "/applications/morvick-test-text.desktop");
        QVERIFY(text.open(QIODevice::WriteOnly));
        // %F hands the viewer plain file names, while the runner's %U further down would hand it
        // addresses. The recorded arguments are therefore compared with paths.
        text.write("[Desktop Entry]\nType=Application\nName=Stand-in text viewer\nExec=" +
                   m_apps.toUtf8() + "/text-viewer %F\nMimeType=text/plain;\n");
        text.close();
        QFile runner(data + "/applications/morvick-test-runner.desktop");
        QVERIFY(runner.open(QIODevice::WriteOnly));
        runner.write("[Desktop Entry]\nType=Application\nName=Stand-in runner\nExec=" +
                     m_apps.toUtf8() + "/runner %U\nMimeType=" + runs + "\n");
        runner.close();
        // Names a default for each type outright, so the choice doesn't hang on the order in which
        // the two entries are found.
        QFile list(config + "/mimeapps.list");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\ntext/plain=morvick-test-text.desktop\n");
        for (const QByteArray& type : runs.split(';')) {
            if (!type.isEmpty()) {
                list.write(type + "=morvick-test-runner.desktop\n");
            }
        }
        list.close();
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    } else {
        writeStandIn(m_bin + "/mousepad");  // not the first of the editors looked for
        // The tests may themselves be run from a GNOME session, whose setting would otherwise
        // reach the code under test.
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    // Set before anything asks GLib for them: it keeps what it first finds.
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    qputenv("XDG_DATA_DIRS", root.filePath("system-data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", root.filePath("system-config").toLocal8Bit());
    qputenv("PATH", m_bin.toLocal8Bit());
    qputenv("MORVICK_TEST_OUT", m_out.toLocal8Bit());
    // No socket exists at this path, so a launch can't be passed over the session bus to a service
    // outside the test's folders.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root.filePath("no-bus").toLocal8Bit());
    // Rows with a relative path depend on this, and so does the check for "pwned": a command
    // carried out by mistake would make that file in the current folder.
    QVERIFY(QDir::setCurrent(m_files));
}

// QTest calls this after each data row, not just once for each test function.
void TestLaunch::cleanup() {
    // Nothing was run: no general opener started, no command in a name carried out.
    QCOMPARE(started(), QStringList());
    QVERIFY(!QFileInfo::exists(m_files + "/pwned"));
    // Some rows put a notepad on the path. The next row must start without one, or it would get
    // notepad where it expects the viewer. Removing a file that isn't there does no harm.
    QFile::remove(m_bin + "/notepad.exe");
}

// Consumes the record: a second call for the same launch would wait for a new one. A launch that
// never happened comes back as a one-item list holding a message, so the caller's QCOMPARE fails
// and prints what was started in its place.
QStringList TestLaunch::argumentsOf(const QString& name) {
    const QString record = m_out + u'/' + name;
    // Programs start on their own time, so this waits up to ten seconds for the .done file.
    // Waiting for the record itself could read it half written.
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(record + ".done"); }, 10000)) {
        return {
            QStringLiteral("(%1 was not started; started: %2)").arg(name, started().join(u' '))};
    }
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("(no record)")};
    }
    QStringList arguments;
    // Each argument ends in a NUL, so "a", NUL, "b", NUL splits into "a", "b" and an empty piece,
    // which is dropped below. An empty record splits into one empty piece, and dropping it leaves
    // an empty list, while a real empty argument is kept.
    for (const QByteArray& argument : file.readAll().split('\0')) {
        arguments << QFile::decodeName(argument);
    }
    arguments.removeLast();  // after the last NUL
    file.close();
    // Both files go, so that cleanup() finds nothing and the next wait isn't met by an old .done
    // file.
    QFile::remove(record);
    QFile::remove(record + ".done");
    return arguments;
}

QStringList TestLaunch::started() const {
    QStringList names = QDir(m_out).entryList(QDir::Files);
    names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".done")); });
    return names;
}

// The path is joined on without quotes or escapes, so blanks and shell signs reach startProgram
// just as the row gives them. An empty path still leaves the blank after notepad.exe.
QString TestLaunch::open(const QString& pathText) {
    try {
        // The system object is gone at the end of this statement, so the started program has to
        // outlast it; its record is read later.
        DesktopSystem().startProgram(QStringLiteral("notepad.exe ") + pathText,
                                     platform::kWindowStyleNormalFocus);
    } catch (const platform::Error& error) {
        return error.message();
    }
    return QString();
}

// The rows fix the plan alone and start nothing. document keeps the path as written even where the
// argument is changed, and it is empty for programs other than notepad.
void TestLaunch::launchPlans_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("hasNotepad");
    QTest::addColumn<LaunchPlan::Kind>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document");
    using K = LaunchPlan::Kind;
    const QString path = QStringLiteral("/srv/my bbs/new files.txt");
    QTest::newRow("notepad found")
        << "notepad.exe " + path << true << K::ViewText << QStringList{path} << path;
    // A missing notepad doesn't change the kind: the plan is still to view text, with no program
    // and no arguments, and the document says what to show.
    QTest::newRow("no notepad") << "notepad.exe " + path << false << K::ViewText << QStringList()
                                << path;
    // Just the first blank parts the program from the path. "notepad.exe", two blanks, "two", two
    // blanks leaves a path with one blank before and two after the word, and none of these may be
    // trimmed.
    QTest::newRow("blanks kept") << "notepad.exe  two  " << true << K::ViewText
                                 << QStringList{" two  "} << " two  ";
    // The "./" keeps notepad from reading the name as an option while it still means the same
    // file.
    QTest::newRow("an option's look, notepad")
        << "notepad.exe --help" << true << K::ViewText << QStringList{"./--help"} << "--help";
    QTest::newRow("empty path, notepad")
        << "notepad.exe " << true << K::ViewText << QStringList() << QString();
    QTest::newRow("empty path, no notepad")
        << "notepad.exe " << false << K::ViewText << QStringList() << QString();
    QTest::newRow("shell words stay text")
        << "notepad.exe a; rm -rf $HOME `x`" << true << K::ViewText
        << QStringList{"a; rm -rf $HOME `x`"} << "a; rm -rf $HOME `x`";
    // The rest of the line stays one argument, "-x y", and gets no "./" in front, since for
    // another program it need not be a path.
    QTest::newRow("another program")
        << "other -x y" << true << K::RunProgram << QStringList{"-x y"} << QString();
    QTest::newRow("another program, not here")
        << "other -x y" << false << K::Nothing << QStringList() << QString();
    QTest::newRow("empty line") << "" << true << K::Nothing << QStringList() << QString();
}

void TestLaunch::launchPlans() {
    QFETCH(QString, commandLine);
    QFETCH(bool, hasNotepad);
    QFETCH(LaunchPlan::Kind, kind);
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);
    // Takes the place of the search on the path: it finds whatever name it is asked for, or
    // nothing, so the result doesn't depend on the machine.
    const LaunchPlan plan = platform::planLaunch(commandLine, [&](const QString& name) {
        return hasNotepad ? QStringLiteral("/bin/") + name : QString();
    });
    QCOMPARE(plan.kind, kind);
    // The expected program is the first word of the line behind "/bin/", so "other -x y" gives
    // "/bin/other". Rows of kind Nothing expect no program even when the lookup would have found
    // one.
    QCOMPARE(plan.program, hasNotepad && kind != LaunchPlan::Kind::Nothing
                               ? QStringLiteral("/bin/") + commandLine.section(u' ', 0, 0)
                               : QString());
    QCOMPARE(plan.arguments, arguments);
    QCOMPARE(plan.document, document);
}

void TestLaunch::anyFileOpensAsText_data() {
    QTest::addColumn<QString>("name");  // in the program's folder, folders made on the way
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("relative");  // the path as the link holds it
    // The length is given because the content holds a NUL, at which a plain C string would end.
    QTest::newRow("a Windows program") << "setup.exe" << QByteArray("MZ\x90\0\3", 5) << false;
    QTest::newRow("a Java archive") << "tool.jar" << QByteArray("PK\3\4", 4) << false;
    // If it were run and not shown, this script would make "pwned" in the current folder, where
    // cleanup() looks for it. The desktop entry and the names with commands in them leave the same
    // trace.
    QTest::newRow("a script") << "run.sh" << QByteArray("#!/bin/sh\n: > pwned\n") << false;
    QTest::newRow("a desktop entry")
        << "evil.desktop"
        << QByteArray("[Desktop Entry]\nType=Application\nExec=sh -c ': > pwned'\n") << false;
    QTest::newRow("a web page") << "page.html" << QByteArray("<html></html>") << false;
    QTest::newRow("a command in $()") << "$(: > pwned).txt" << QByteArray("x") << false;
    QTest::newRow("backticks") << "`: > pwned`.txt" << QByteArray("x") << false;
    QTest::newRow("a semicolon") << "a; : > pwned.txt" << QByteArray("x") << false;
    // These are codes that a desktop entry's Exec line replaces. The name must come through
    // unchanged, so it can't be pasted into such a line and expanded afterwards.
    QTest::newRow("field codes") << "%u %f %F %k %%.txt" << QByteArray("x") << false;
    QTest::newRow("quotes") << "it's \"quoted\".txt" << QByteArray("x") << false;
    QTest::newRow("a newline") << "line\nbreak.txt" << QByteArray("x") << false;
    // The C++ escape stands for one backslash, so the name on disk is a\cb.txt.
    QTest::newRow("a backslash and c") << "a\\cb.txt" << QByteArray("x") << false;
    QTest::newRow("blanks") << " two  blanks .txt" << QByteArray("x") << false;
    QTest::newRow("accents") << "caf\xc3\xa9.txt" << QByteArray("x") << false;
    QTest::newRow("relative") << "plain.txt" << QByteArray("x") << true;
    QTest::newRow("an option's look") << "-x" << QByteArray("x") << true;
    QTest::newRow("a long option's look") << "--help" << QByteArray("x") << true;
    // As a path this is relative: a folder whose name ends in a colon, a folder inside it, then
    // the file. The doubled slash counts as one. The test makes that very file, so the text has to
    // open it and not the web page.
    QTest::newRow("a web address") << "http://example.com/x.txt" << QByteArray("x") << true;
    QTest::newRow("a file address") << "file:///etc/passwd" << QByteArray("x") << true;
}

void TestLaunch::anyFileOpensAsText() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, relative);
    const QString file = QDir(m_files).filePath(name);
    // Names with slashes need their folders first; for the others this is m_files, which is
    // already there.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    // Ready to run, as a downloaded program may be.
    QVERIFY(out.setPermissions(out.permissions() | QFileDevice::ExeOwner));

    QCOMPARE(open(relative ? name : file), QString());
    // The viewer must get one argument, the full path with links resolved. A relative "-x" thus
    // arrives as a path that begins with a slash and can't be taken for an option.
    QCOMPARE(argumentsOf(QFileInfo(textViewer()).fileName()),
             QStringList{QFileInfo(file).canonicalFilePath()});
    QVERIFY(QFile::remove(file));
}

void TestLaunch::emptyPathStartsTheViewerAlone() {
    QCOMPARE(open(QString()), QString());
    // An empty list proves that the viewer ran with no arguments, because a viewer that didn't
    // start gives a message here.
    QCOMPARE(argumentsOf(QFileInfo(textViewer()).fileName()), QStringList());
}

void TestLaunch::notepadGetsThePathAsOneArgument_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("argument");  // empty: the full path as it stands
    QTest::newRow("blanks and shell words") << "my bbs; $HOME `x`.txt" << false << QString();
    QTest::newRow("a relative path") << "plain file.txt" << true << "plain file.txt";
    QTest::newRow("an option's look") << "-x" << true << "./-x";
    QTest::newRow("a long option's look") << "--help" << true << "./--help";
    // One "./" at the front is enough: the dashes after the slash aren't at the start of the
    // argument.
    QTest::newRow("a folder with an option's look") << "-d/--x.txt" << true << "./-d/--x.txt";
}

void TestLaunch::notepadGetsThePathAsOneArgument() {
    QFETCH(QString, name);
    QFETCH(bool, relative);
    QFETCH(QString, argument);
    // With a notepad on the path the launch goes to it and not to the desktop's viewer. cleanup()
    // takes it away again.
    writeStandIn(m_bin + "/notepad.exe");
    const QString file = QDir(m_files).filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.close();
    QCOMPARE(open(relative ? name : file), QString());
    // Notepad gets the path as it was written, apart from a leading "./" where the name begins
    // with a dash, whereas the viewer is given the resolved full path.
    QCOMPARE(argumentsOf(QStringLiteral("notepad.exe")),
             QStringList{argument.isEmpty() ? file : argument});
    QVERIFY(QFile::remove(file));
}

void TestLaunch::failedOpensSayWhy_data() {
    // Names what failedOpensSayWhy() prepares before the launch. A word it has no branch for, such
    // as "file", prepares nothing more than the plain file that each row gets.
    QTest::addColumn<QString>("setUp");
    // "@" stands for the program's folder, "%bin" for the folder of the programs on the path.
    QTest::addColumn<QString>("pathText");
    QTest::addColumn<QString>("because");
    QTest::addColumn<QString>("becauseOnGnome");  // empty: as elsewhere
    QTest::newRow("a folder") << ""
                              << "@/"
                              << "It is a folder"
                              << "";
    QTest::newRow("a relative folder") << ""
                                       << "."
                                       << "It is a folder"
                                       << "";
    QTest::newRow("a missing file") << ""
                                    << "@/gone away.txt"
                                    << "There is no such file."
                                    << "";
    QTest::newRow("a relative path that leads nowhere")
        << ""
        << "gone/away.txt"
        << "is not a full one, and the folder \"@\" holds no such file"
        << "";
    // Opening a pipe that has no writer would wait, so the refusal has to come from what kind of
    // file it is.
    QTest::newRow("a pipe") << "fifo"
                            << "@/fifo"
                            << "a device or a pipe"
                            << "";
    // The file before the NUL does exist. If the path were cut there, as a C string is, that file
    // would open and no error would come.
    QTest::newRow("a NUL after a file's name")
        << "file" << QStringLiteral("@/file") + QChar(u'\0') + "x"
        << "There is no such file."
        << "";
    QTest::newRow("a file address") << ""
                                    << "file:///etc/passwd"
                                    << "is not a full one"
                                    << "";
    QTest::newRow("a web address") << ""
                                   << "http://example.org/"
                                   << "is not a full one"
                                   << "";
    QTest::newRow("notepad on a missing file") << "notepad"
                                               << "@/gone away.txt"
                                               << "There is no such file."
                                               << "";
    // The script is there and may be executed, but its interpreter doesn't exist, so the system
    // refuses to start it. The message has to name the program, not the document.
    QTest::newRow("a notepad that cannot start") << "broken notepad"
                                                 << "@/file"
                                                 << "Cannot start %bin/notepad.exe"
                                                 << "";
    QTest::newRow("no viewer") << "no viewer"
                               << "@/file"
                               << "No application for plain text is set on this desktop, and "
                                  "none of gnome-text-editor, gedit"
                               << "";
    QTest::newRow("a viewer that cannot start")
        << "broken viewer"
        << "@/file"
        << "Cannot start %bin/mousepad"
        << "The viewer for plain text, Stand-in text viewer, did not start";
}

void TestLaunch::failedOpensSayWhy() {
    QFETCH(QString, setUp);
    QFETCH(QString, pathText);
    QFETCH(QString, because);
    QFETCH(QString, becauseOnGnome);
    if (gnome() && setUp == QLatin1String("no viewer")) {
        QSKIP("the desktop names its viewer for plain text");
    }
    if (gnome() && setUp == QLatin1String("broken viewer")) {
        // GIO starts the desktop's viewer through a helper of its own, which hands it over
        // and tells nothing back; a viewer that is not there at all is no viewer.
        QSKIP("the desktop's launch helper tells no failure back");
    }
    const QString file = m_files + "/file";
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // also the one opened at the end to show that launches still work.
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    if (setUp == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(m_files + "/fifo").constData(), 0600), 0);
    } else if (setUp == QLatin1String("notepad")) {
        writeStandIn(m_bin + "/notepad.exe");
    } else if (setUp == QLatin1String("broken notepad")) {
        writeStandIn(m_bin + "/notepad.exe", "#!/nonexistent/interpreter\n");
    } else if (setUp == QLatin1String("no viewer")) {
        // The viewer is moved and not deleted, since initTestCase() writes it once for all the
        // rows.
        QVERIFY(QFile::rename(textViewer(), textViewer() + ".away"));
    } else if (setUp == QLatin1String("broken viewer")) {
        QVERIFY(QFile::rename(textViewer(), textViewer() + ".away"));
        writeStandIn(textViewer(), "#!/nonexistent/interpreter\n");
    }
    const QString message = open(QString{pathText}.replace(u'@', m_files));
    // Puts the viewer back before the message is checked, because a failed check returns at once
    // and would leave later rows without one. The broken script is removed first, as QFile::rename
    // doesn't overwrite; in the "no viewer" row there is nothing to remove.
    if (setUp.endsWith(QLatin1String("viewer"))) {
        QFile::remove(textViewer());
        QVERIFY(QFile::rename(textViewer() + ".away", textViewer()));
    }
    const QString expected =
        QString{gnome() && !becauseOnGnome.isEmpty() ? becauseOnGnome : because}
            .replace(QLatin1String("%bin"), m_bin)
            .replace(u'@', m_files);
    // Compares a part of the message, so its other wording is free to change.
    QVERIFY2(message.contains(expected), qPrintable(message));

    // Nothing was started on it: a later open is the first that any viewer notes.
    QFile::remove(m_bin + "/notepad.exe");
    QCOMPARE(open(file), QString());
    QCOMPARE(argumentsOf(QFileInfo(textViewer()).fileName()), QStringList{file});
    // mkfifo fails on a name that exists, so the pipe mustn't stay behind. In other rows there is
    // none and the result is ignored.
    QFile::remove(m_files + "/fifo");
}

// No window is made in this process, so a core application is enough, and it gives the waits above
// their event loop.
QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
