/*
 * Feeds argument lists to app::readCommandLine and checks what comes back: an exit status when the
 * program should end at once, the output and error texts, and the start options. The two _data
 * functions fill tables, and Qt Test runs the slot of the same name once for each row. In the
 * tables a status of -1 stands for no exit status, so the program would go on to run. Expected
 * texts are fragments to be found in the real ones, and an empty fragment means that the real text
 * must be empty too.
 */
#include <QtTest>

#include "app/CommandLine.h"

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheLine_data();
    void readsTheLine();
    void startOptions_data();
    void startOptions();
    void helpNamesEveryOption();
    void helpKeepsTheWindowSystemsOptionsForHelpAll();
};

// Qt Test calls this once, before the other slots. The version row expects the 3.0 set here, but
// after the command's own name "morvick-viewer", not after the application name.
void TestCommandLine::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("Morvick Viewer V3.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
}

void TestCommandLine::readsTheLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");  // -1: the program runs
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{} << -1 << ""
                             << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "[options]"
                          << "";
    QTest::newRow("short help") << QStringList{"-h"} << 0 << "--version"
                                << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "morvick-viewer 3.0\n"
                             << "";
    // A stray argument outweighs --version: the status is 1 and the version is not put out.
    QTest::newRow("version with an argument") << QStringList{"--version", "data.mdb"} << 1 << ""
                                              << "takes no arguments, but was given \"data.mdb\"";
    // The variable's name is expected as it stands, not its value, so the row passes whatever the
    // environment holds.
    QTest::newRow("help names the store by its variable")
        << QStringList{"--help"} << 0 << "$XDG_DATA_HOME/taskerel/morvick30/data.mdb"
        << "";
    QTest::newRow("help-all lists the window system's options")
        << QStringList{"--help-all"} << 0 << "-platform <value>"
        << "";
    QTest::newRow("unknown option") << QStringList{"--scan"} << 1 << ""
                                    << "morvick-viewer: Unknown option 'scan'.";
    QTest::newRow("an argument") << QStringList{"data.mdb"} << 1 << ""
                                 << "takes no arguments, but was given \"data.mdb\"";
    // "offscreen" and "Fusion" must be taken as the values of the options before them. Counted as
    // stray arguments they would end in status 1, as "data.mdb" does above.
    QTest::newRow("window system's options pass")
        << QStringList{"-platform", "offscreen", "-style", "Fusion", "-reverse"} << -1 << ""
        << "";
    // ":3" belongs to -display, and --help after it must still be seen.
    QTest::newRow("window system's option then help")
        << QStringList{"-display", ":3", "--help"} << 0 << "Usage:"
        << "";
}

void TestCommandLine::readsTheLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
    // The first element is the program's name, as in argv, so even the row with no arguments
    // passes a list of one.
    const app::CommandLine line =
        app::readCommandLine(QStringList{QStringLiteral("morvick-viewer")} + arguments);
    QCOMPARE(line.exitStatus.value_or(-1), status);
    QVERIFY2(line.output.contains(output), qPrintable(line.output));
    QVERIFY2(line.error.contains(error), qPrintable(line.error));
    // Every string contains the empty one, so the two checks above say nothing where a row expects
    // no text. Comparing emptiness closes that gap: a row with "" fails if anything at all was put
    // out.
    QCOMPARE(line.output.isEmpty(), output.isEmpty());
    QCOMPARE(line.error.isEmpty(), error.isEmpty());
}

// In the rows with status 1 the last four columns are fillers, as startOptions() returns before it
// compares them.
void TestCommandLine::startOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");  // -1: the program runs
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<bool>("newInstance");
    QTest::addColumn<int>("autostart");  // -1: left alone, 0: off, 1: on
    QTest::newRow("none") << QStringList{} << -1 << ""
                          << "" << false << false << -1;
    QTest::newRow("minimised") << QStringList{"--minimized"} << -1 << ""
                               << "" << true << false << -1;
    QTest::newRow("another store, another copy")
        << QStringList{"--store", "/tmp/x.mdb", "--new-instance"} << -1 << ""
        << "/tmp/x.mdb" << false << true << -1;
    // One dash before a long name must do as well as two, and a value may follow an equals sign.
    QTest::newRow("store with =") << QStringList{"--store=other.mdb", "-minimized"} << -1 << ""
                                  << "other.mdb" << true << false << -1;
    QTest::newRow("store without its path")
        << QStringList{"--store"} << 1 << "Missing value after '--store'."
        << "" << false << false << -1;
    // An empty value is not a missing one: the option did get its value, so the message differs
    // from that of the row above.
    QTest::newRow("store empty") << QStringList{"--store", ""} << 1
                                 << "--store needs the path of a store file."
                                 << "" << false << false << -1;
    QTest::newRow("autostart on") << QStringList{"--autostart", "on"} << -1 << ""
                                  << "" << false << false << 1;
    QTest::newRow("autostart off") << QStringList{"--autostart=off"} << -1 << ""
                                   << "" << false << false << 0;
    QTest::newRow("autostart maybe") << QStringList{"--autostart", "maybe"} << 1
                                     << "--autostart takes \"on\" or \"off\", not \"maybe\"."
                                     << "" << false << false << -1;
    QTest::newRow("autostart without a value")
        << QStringList{"--autostart"} << 1 << "Missing value after '--autostart'."
        << "" << false << false << -1;
    QTest::newRow("autostart with another option")
        << QStringList{"--autostart", "on", "--store", "x.mdb"} << 1 << "--autostart goes alone"
        << "" << false << false << -1;
}

void TestCommandLine::startOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, store);
    QFETCH(bool, minimized);
    QFETCH(bool, newInstance);
    QFETCH(int, autostart);
    const app::CommandLine line =
        app::readCommandLine(QStringList{QStringLiteral("morvick-viewer")} + arguments);
    QCOMPARE(line.exitStatus.value_or(-1), status);
    QVERIFY2(line.error.contains(error), qPrintable(line.error));
    QCOMPARE(line.error.isEmpty(), error.isEmpty());
    // A refused line must close with the hint on how to get help, newline included. The options
    // are not looked at then.
    if (status == 1) {
        QVERIFY(line.error.endsWith(QStringLiteral("Try \"morvick-viewer --help\".\n")));
        return;
    }
    QCOMPARE(line.storePath, store);
    QCOMPARE(line.minimized, minimized);
    QCOMPARE(line.newInstance, newInstance);
    // Asks first whether a value is there, then what it is: none gives -1, off gives 0 and on
    // gives 1.
    QCOMPARE(line.autostart ? int(*line.autostart) : -1, autostart);
}

void TestCommandLine::helpNamesEveryOption() {
    const app::CommandLine line =
        app::readCommandLine({QStringLiteral("morvick-viewer"), QStringLiteral("--help")});
    // The placeholders are part of what is looked for, so an option listed without its value
    // fails. The second argument of QVERIFY2 names the option that was not found.
    for (const char* option : {"--minimized", "--store <path>", "--new-instance",
                               "--autostart <on|off>", "--help", "--version"}) {
        QVERIFY2(line.output.contains(QLatin1String(option)), option);
    }
    QVERIFY(!line.output.contains(QLatin1String("-platform")));
}

void TestCommandLine::helpKeepsTheWindowSystemsOptionsForHelpAll() {
    // Plain help points to --help-all but leaves out what that one lists; the table above has the
    // row where -platform does appear.
    const app::CommandLine help = app::readCommandLine({"morvick-viewer", "--help"});
    QVERIFY(help.output.contains(QLatin1String("--help-all")));
    QVERIFY(!help.output.contains(QLatin1String("-platform")));
}

// Makes a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
