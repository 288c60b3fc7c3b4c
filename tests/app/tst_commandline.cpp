#include <QtTest>

#include "app/CommandLine.h"

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheLine_data();
    void readsTheLine();
    void helpKeepsTheWindowSystemsOptionsForHelpAll();
};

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
    QTest::newRow("version with an argument") << QStringList{"--version", "data.mdb"} << 1 << ""
                                              << "takes no arguments, but was given \"data.mdb\"";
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
    QTest::newRow("window system's options pass")
        << QStringList{"-platform", "offscreen", "-style", "Fusion", "-reverse"} << -1 << ""
        << "";
    QTest::newRow("window system's option then help")
        << QStringList{"-display", ":3", "--help"} << 0 << "Usage:"
        << "";
}

void TestCommandLine::readsTheLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
    const app::CommandLine line =
        app::readCommandLine(QStringList{QStringLiteral("morvick-viewer")} + arguments);
    QCOMPARE(line.exitStatus.value_or(-1), status);
    QVERIFY2(line.output.contains(output), qPrintable(line.output));
    QVERIFY2(line.error.contains(error), qPrintable(line.error));
    QCOMPARE(line.output.isEmpty(), output.isEmpty());
    QCOMPARE(line.error.isEmpty(), error.isEmpty());
}

void TestCommandLine::helpKeepsTheWindowSystemsOptionsForHelpAll() {
    const app::CommandLine help = app::readCommandLine({"morvick-viewer", "--help"});
    QVERIFY(help.output.contains(QLatin1String("--help-all")));
    QVERIFY(!help.output.contains(QLatin1String("-platform")));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
