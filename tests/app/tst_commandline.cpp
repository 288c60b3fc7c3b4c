/*
 * Checks how the program's arguments are read, and how options are set and listed on a store file.
 * Most tests run from a table: the slot ending in _data adds the rows, and the slot without that
 * ending runs once for each of them, taking its columns by name. The arguments of a row go through
 * readCommandLine, and the exit status, texts and options of the resulting line are compared with
 * the row. The tests on a store file pass such a line on to runOptionsCommand through runOnStore,
 * then look at what was printed and at the store itself.
 */
#include <QtTest>

#include "app/CommandLine.h"
#include "app/OptionsCommand.h"
#include "store/MoreOptions.h"
#include "store/Store.h"
#include "support/StoreFixture.h"

// Qt Test finds the tests through the private slots, so a new test has to be declared there. A
// slot and its table are tied by name alone: renaming one without the other leaves the test with
// no rows to fetch.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheLine_data();
    void readsTheLine();
    void startOptions_data();
    void startOptions();
    void optionsToSetAndList_data();
    void optionsToSetAndList();
    void optionsCommandOnAStore();
    void optionsCommandRefusesWhatItCannotUse_data();
    void optionsCommandRefusesWhatItCannotUse();
    void helpNamesEveryOption();
    void helpKeepsTheWindowSystemsOptionsForHelpAll();
};

// Qt Test calls this once, before the tests. The version row of readsTheLine looks for the same
// 3.0, but after "morvick-viewer", not after the application name set here.
void TestCommandLine::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("Morvick Viewer V3.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
}

void TestCommandLine::readsTheLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");  // -1: the program runs
    // This text and the error are looked for as parts of the real ones. An empty one asks for
    // more: the real text must then be empty too.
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
    // The stray argument outweighs the request for the version: status 1, and no version is
    // printed.
    QTest::newRow("version with an argument") << QStringList{"--version", "data.mdb"} << 1 << ""
                                              << "takes no arguments, but was given \"data.mdb\"";
    // The variable is expected by its name, not its value, so the row holds wherever the data
    // folder of the machine lies.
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
    // "offscreen" and "Fusion" are values of the options before them. Counted as arguments of the
    // program, they would end it with status 1, as "data.mdb" does above.
    QTest::newRow("window system's options pass")
        << QStringList{"-platform", "offscreen", "-style", "Fusion", "-reverse"} << -1 << ""
        << "";
    // ":3" belongs to -display, and the reading goes on behind it, so --help is still found.
    QTest::newRow("window system's option then help")
        << QStringList{"-display", ":3", "--help"} << 0 << "Usage:"
        << "";
}

void TestCommandLine::readsTheLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
    // An argument list begins with the program's name. Without it, the first argument of the row
    // would stand in that place.
    const app::CommandLine line =
        app::readCommandLine(QStringList{QStringLiteral("morvick-viewer")} + arguments);
    // An exit status that is not set means that the program runs. It becomes -1 here, so that one
    // number column serves both cases.
    QCOMPARE(line.exitStatus.value_or(-1), status);
    QVERIFY2(line.output.contains(output), qPrintable(line.output));
    QVERIFY2(line.error.contains(error), qPrintable(line.error));
    // Every text contains the empty text, so the checks above pass whatever an empty expectation
    // meets. In the row "nothing", an output of "x" would get through contains(), and fails only
    // here.
    QCOMPARE(line.output.isEmpty(), output.isEmpty());
    QCOMPARE(line.error.isEmpty(), error.isEmpty());
}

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
    // Two spellings in one row: a value joined by "=", and a long name behind a single dash, which
    // must be read as one option and not as a run of one-letter options.
    QTest::newRow("store with =") << QStringList{"--store=other.mdb", "-minimized"} << -1 << ""
                                  << "other.mdb" << true << false << -1;
    QTest::newRow("store without its path")
        << QStringList{"--store"} << 1 << "Missing value after '--store'."
        << "" << false << false << -1;
    // An empty path is a value, so it gets a message of its own, unlike the row above, where no
    // value follows at all.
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
    // Each of the two options is accepted alone in the rows above; only the pair is refused. The
    // store column can stay empty, as the test does not compare it after a refusal.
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
    // A refused line must end with the hint to the help. Nothing more of it is compared, so the
    // last four columns of the rows with status 1 are only there to fill the table.
    if (status == 1) {
        QVERIFY(line.error.endsWith(QStringLiteral("Try \"morvick-viewer --help\".\n")));
        return;
    }
    QCOMPARE(line.storePath, store);
    QCOMPARE(line.minimized, minimized);
    QCOMPARE(line.newInstance, newInstance);
    // Three cases in one number: not given is -1, off is 0 and on is 1, so an option left out is
    // not mistaken for one turned off.
    QCOMPARE(line.autostart ? int(*line.autostart) : -1, autostart);
}

void TestCommandLine::optionsToSetAndList_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");  // -1: the options command runs
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("set");  // NAME=VALUE, in the order written
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("store");
    const QStringList none;
    QTest::newRow("one") << QStringList{"--set", "keep-changes=on"} << -1 << ""
                         << QStringList{"keep-changes=on"} << false << "";
    QTest::newRow("several, with a store")
        << QStringList{"--set=kept-text-limit=10", "--store", "o.mdb", "--set", "same-length=off"}
        << -1 << "" << QStringList{"kept-text-limit=10", "same-length=off"} << false << "o.mdb";
    // keep-changes is named first and third. It keeps the place of its first naming and takes its
    // last value, so the result is keep-changes=off and then kept-text-limit=2, with no second
    // entry.
    QTest::newRow("the last value of an option counts")
        << QStringList{"--set", "keep-changes=on", "--set", "kept-text-limit=2",
                       "--set", "keep-changes=off"}
        << -1 << "" << QStringList{"keep-changes=off", "kept-text-limit=2"} << false << "";
    QTest::newRow("list") << QStringList{"--options"} << -1 << "" << none << true << "";
    QTest::newRow("set, then list") << QStringList{"--options", "--set", "same-length=on"} << -1
                                    << "" << QStringList{"same-length=on"} << true << "";
    // The message lists the names of the options in order, so this text has to change with the set
    // of options.
    QTest::newRow("no such option")
        << QStringList{"--set", "keep=on"} << 1
        << "there is no option \"keep\"; the options are keep-changes, kept-text-limit, "
           "same-length, watch, poll-seconds."
        << none << false << "";
    // Names are matched with their case: the same letters with capitals are an unknown option.
    QTest::newRow("a name in another case")
        << QStringList{"--set", "Keep-Changes=on"} << 1 << "there is no option \"Keep-Changes\""
        << none << false << "";
    QTest::newRow("no value") << QStringList{"--set", "keep-changes"} << 1
                              << "--set takes NAME=VALUE, not \"keep-changes\"." << none << false
                              << "";
    // The "=" makes the difference to the row above: here the name is found, and it is the option
    // that refuses the empty value.
    QTest::newRow("an empty value")
        << QStringList{"--set", "same-length="} << 1
        << "same-length takes \"on\" or \"off\", not \"\"." << none << false << "";
    // One bad value refuses the whole line. keep-changes=on is good and comes first, yet the row
    // expects no option to be set.
    QTest::newRow("a bad value among good ones")
        << QStringList{"--set", "keep-changes=on", "--set", "kept-text-limit=64MiB"} << 1
        << "kept-text-limit takes a whole number of MiB from 1 to 4096, not \"64MiB\"." << none
        << false << "";
    QTest::newRow("without its value")
        << QStringList{"--set"} << 1 << "Missing value after '--set'." << none << false << "";
    QTest::newRow("with a start option")
        << QStringList{"--set", "keep-changes=on", "--minimized"} << 1
        << "--set and --options go with --store alone." << none << false << "";
    // Either rule could refuse this pair, as --autostart goes alone too. The row settles which
    // message the operator sees.
    QTest::newRow("with autostart")
        << QStringList{"--options", "--autostart", "on"} << 1
        << "--set and --options go with --store alone." << none << false << "";
    QTest::newRow("with an empty store")
        << QStringList{"--options", "--store="} << 1 << "--store needs the path of a store file."
        << none << false << "";
}

void TestCommandLine::optionsToSetAndList() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QStringList, set);
    QFETCH(bool, list);
    QFETCH(QString, store);
    const app::CommandLine line =
        app::readCommandLine(QStringList{QStringLiteral("morvick-viewer")} + arguments);
    QCOMPARE(line.exitStatus.value_or(-1), status);
    QVERIFY2(line.error.contains(error), qPrintable(line.error));
    QCOMPARE(line.error.isEmpty(), error.isEmpty());
    // Writes the options back as NAME=VALUE, so that a single comparison covers which options were
    // read, their values and their order.
    QStringList written;
    for (const auto& [option, value] : line.setOptions) {
        written << option->name + u'=' + store::valueText(*option, value);
    }
    // Unlike startOptions, this test goes on after a refusal: a refused line must hold no options
    // to set, no request to list and no store path, even if parts of it were good.
    QCOMPARE(written, set);
    QCOMPARE(line.listOptions, list);
    QCOMPARE(line.storePath, store);
}

// Runs the options command as the program does, on the fixture's store file.
app::OptionsOutcome runOnStore(const QString& storeFile, const QStringList& arguments) {
    // The arguments must be ones that readCommandLine accepts, as its exit status is not looked at
    // before the line goes on.
    const app::CommandLine line =
        app::readCommandLine(QStringList{QStringLiteral("morvick-viewer")} + arguments);
    return app::runOptionsCommand(storeFile, line);
}

void TestCommandLine::optionsCommandOnAStore() {
    testsupport::StoreFixture store;
    app::OptionsOutcome outcome = runOnStore(store.storeFile(), {"--options"});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.output,
             QStringLiteral("keep-changes=off\nkept-text-limit=64\nsame-length=off\nwatch=off\n"
                            "poll-seconds=60\n"));
    QVERIFY(outcome.error.isEmpty());
    // Listing only reads: the defaults are printed, but the table must not come into being through
    // it.
    QVERIFY(!store.db().tableExists(QStringLiteral("morvick_options")));

    // The output has two parts. The changes come first, in the order written and with the old
    // values; the full list follows in an order of its own, where same-length is third although it
    // was set first.
    outcome = runOnStore(store.storeFile(),
                         {"--set", "same-length=on", "--set", "kept-text-limit=3", "--options"});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(
        outcome.output,
        QStringLiteral(
            "same-length=on (was off)\nkept-text-limit=3 (was 64)\n"
            "keep-changes=off\nkept-text-limit=3\nsame-length=on\nwatch=off\npoll-seconds=60\n"));
    // What another connection on the store reads, as the running program would.
    const store::MoreOptionValues read = store::readMoreOptions(store.db());
    QVERIFY(read.isOn(store::option::sameLength));
    QCOMPARE(read.value(store::option::keptTextLimit), qint64{3});
}

void TestCommandLine::optionsCommandRefusesWhatItCannotUse_data() {
    // Says how the store is made unusable. The test knows "not a store" and takes any other text
    // as a store that is held.
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("error");
    QTest::newRow("not a store") << "not a store"
                                 << "the file is not a database.";
    QTest::newRow("held by another program past the wait") << "held"
                                                           << "another program keeps it locked.";
}

void TestCommandLine::optionsCommandRefusesWhatItCannotUse() {
    QFETCH(QString, trouble);
    QFETCH(QString, error);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.mdb"));
    // Declared outside the branch so that the hold lasts while the command runs; a holder local to
    // the branch would be gone at its closing brace. Coming after the folder, it also goes before
    // the folder is removed.
    std::optional<testsupport::StoreHolder> holder;
    if (trouble == QLatin1String("not a store")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes, not a store\n");
    } else {
        store::openStore(path);
        holder.emplace(path);
    }
    // Reads the file itself, past the store's code, and anew at each call. A file that cannot be
    // opened reads as empty.
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    const app::OptionsOutcome outcome = runOnStore(path, {"--set", "keep-changes=on", "--options"});
    QCOMPARE(outcome.status, 1);
    // The line asks for the list as well, but a store that cannot be used gives no output, only
    // the error.
    QVERIFY(outcome.output.isEmpty());
    // Both texts go into one arg() call, which fills the places in one pass, so a "%2" within the
    // path would not be taken for a place to fill.
    QVERIFY2(outcome.error.startsWith(QStringLiteral("The store \"%1\" cannot be used: %2")
                                          .arg(QDir::toNativeSeparators(path), error)),
             qPrintable(outcome.error));
    // The refused command must leave the file as it was, byte for byte.
    QCOMPARE(bytes(), before);
}

void TestCommandLine::helpNamesEveryOption() {
    const app::CommandLine line =
        app::readCommandLine({QStringLiteral("morvick-viewer"), QStringLiteral("--help")});
    for (const char* option :
         {"--minimized", "--store <path>", "--new-instance", "--autostart <on|off>", "--help",
          "--version", "--set <NAME=VALUE>", "--options"}) {
        QVERIFY2(line.output.contains(QLatin1String(option)), option);
    }
    // Every option of the program's own, with its values and its default.
    for (const char* option :
         {"keep-changes=on|off (default off)", "kept-text-limit=1..4096 (MiB; default 64)",
          "same-length=on|off (default off)"}) {
        // The help may break its lines within such a text. simplified() turns each run of spaces
        // and line breaks into one space, so the match does not depend on the width.
        QVERIFY2(line.output.simplified().contains(QLatin1String(option)), option);
    }
    QVERIFY(!line.output.contains(QLatin1String("-platform")));
}

// The other half of this rule is the --help-all row of readsTheLine, which expects -platform to be
// listed.
void TestCommandLine::helpKeepsTheWindowSystemsOptionsForHelpAll() {
    const app::CommandLine help = app::readCommandLine({"morvick-viewer", "--help"});
    QVERIFY(help.output.contains(QLatin1String("--help-all")));
    QVERIFY(!help.output.contains(QLatin1String("-platform")));
}

// Runs with a QCoreApplication, so no display is needed; the window system's options are only read
// as text here.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
