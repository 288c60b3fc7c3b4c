/*
 * Turns the raw argument list into one CommandLine value that tells the caller whether to end at
 * once, work on stored options, change the autostart entry or run. readCommandLine has describe
 * register the options on a parser, parses, then takes the first branch that matches in a fixed
 * order: help-all, help, version, set or options, autostart, plain run. Wrong input comes back as
 * a CommandLine with an exit status and an error text, not printed here. The help for --set and
 * the checks on its values draw on the same table of store options.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>

#include "store/Store.h"

namespace app {

namespace {

// The options the window system reads itself, with whether each takes a value.
const std::pair<const char*, bool> kToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"reverse", false},
    {"session", true},         {"display", true},
    {"geometry", true},        {"style", true},
    {"stylesheet", true},      {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},           {"name", true},
    {"title", true},           {"visual", true},
    {"ncols", true},           {"cmap", false}};

// The program's own options, named once for the parser and for reading what was set.
const QCommandLineOption kMinimized(
    QStringLiteral("minimized"),
    QStringLiteral("Starts with the main window minimised, as \"Scan Mode\" leaves it."));
const QCommandLineOption kStore(QStringLiteral("store"),
                                QStringLiteral("Uses the store file at <path> instead."),
                                QStringLiteral("path"));
const QCommandLineOption kNewInstance(
    QStringLiteral("new-instance"),
    QStringLiteral("Starts even when a copy already runs on the store; else the running "
                   "copy shows its window."));
// The on|off here is only the value's name in the help text; readCommandLine checks what was
// really given.
const QCommandLineOption kAutostart(
    QStringLiteral("autostart"),
    QStringLiteral("Writes (on) or removes (off) the entry that starts the program "
                   "minimised when the desktop session begins, then ends."),
    QStringLiteral("on|off"));
const QCommandLineOption kOptions(
    QStringLiteral("options"),
    QStringLiteral("Lists the options of the program's own as the store holds them, one "
                   "NAME=VALUE a line, then ends."));

// --set, with every option of the program's own named, its values and its default.
QCommandLineOption setOption() {
    QStringList lines{QStringLiteral(
        "Sets an option of the program's own in the store, says what it set and ends; "
        "given more than once, writes them all at once. The options:")};
    for (const store::MoreOption& option : store::moreOptions()) {
        const bool onOff = option.kind == store::MoreOption::Kind::OnOff;
        // A ranged option with lowest 1 and highest 60 shows as 1..60; the bounds of an on/off
        // option are not shown.
        const QString values =
            onOff ? QStringLiteral("on|off")
                  : QStringLiteral("%1..%2").arg(option.lowest).arg(option.highest);
        // All five texts go in with a single arg call, so a percent sign inside one of them is not
        // taken for a place marker. The unit appears only for ranged options.
        lines << QStringLiteral("%1=%2 (%3default %4): %5")
                     .arg(option.name, values,
                          onOff ? QString() : option.unit + QStringLiteral("; "),
                          store::valueText(option, option.defaultValue), option.help);
    }
    return {QStringLiteral("set"), lines.join(u'\n'), QStringLiteral("NAME=VALUE")};
}

// What the program says of itself and takes; the window system's options are listed only when
// asked for with --help-all.
void describe(QCommandLineParser& parser, bool listToolkitOptions) {
    // Without this mode the parser would read -platform as the separate short options p, l, a and
    // so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Watches a list of linked files and tells when one changes its length.\n"
                       "All its state lives in one store: %1, or the one --store names.")
            .arg(store::storePathForHelp()));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({kMinimized, kStore, kNewInstance, kAutostart, setOption(), kOptions});
    for (const auto& [name, takesValue] : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (takesValue) {
            // The value name is what makes the parser take the next argument as the option's
            // value; without it, "offscreen" in "-platform offscreen" would count as a positional
            // argument and be refused.
            option.setValueName(QStringLiteral("value"));
        }
        option.setDescription(QStringLiteral("The window system's own option."));
        if (!listToolkitOptions) {
            // A hidden option is still parsed, so it is accepted here and stays in the arguments
            // for the window system.
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        }
        parser.addOption(option);
    }
}

}  // namespace

CommandLine readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    describe(parser, false);

    CommandLine result;
    const QString program = QStringLiteral("morvick-viewer");
    const auto mistake = [&program](const QString& what) {
        // Starts from a fresh CommandLine, so nothing gathered in result before the mistake gets
        // out: one bad --set discards the good ones before it.
        CommandLine wrong;
        wrong.exitStatus = 1;
        wrong.error = QStringLiteral("%1: %2\nTry \"%1 --help\".\n").arg(program, what);
        return wrong;
    };
    // Unlike process(), parse() neither prints nor exits, so it can run before an application
    // object exists and leaves the ending to the caller. A parse error wins even over --help.
    if (!parser.parse(arguments)) {
        return mistake(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return mistake(QStringLiteral("takes no arguments, but was given \"%1\".")
                           .arg(parser.positionalArguments().front()));
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        // A second parser is needed because the first was given the toolkit options as hidden;
        // this one only makes the text and parses nothing.
        QCommandLineParser everything;
        describe(everything, true);
        result.exitStatus = 0;
        result.output = everything.helpText().replace(QLatin1String("<executable_name>"), program);
    } else if (parser.isSet(QStringLiteral("help"))) {
        result.exitStatus = 0;
        // Read before the application object exists, the text cannot know the program's name.
        result.output = parser.helpText().replace(QLatin1String("<executable_name>"), program);
    } else if (parser.isSet(QStringLiteral("version"))) {
        result.exitStatus = 0;
        result.output =
            QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion());
    } else if (parser.isSet(QStringLiteral("set")) || parser.isSet(kOptions)) {
        if (parser.isSet(kMinimized) || parser.isSet(kNewInstance) || parser.isSet(kAutostart)) {
            return mistake(QStringLiteral("--set and --options go with --store alone."));
        }
        for (const QString& setting : parser.values(QStringLiteral("set"))) {
            // Splits at the first equals sign: "A=b=c" gives the name "A" and the value text
            // "b=c". Without one, indexOf gives -1 and left(-1) returns the whole text, which may
            // even be a known name, so equals is tested below as well as the lookup.
            const qsizetype equals = setting.indexOf(u'=');
            const QString name = setting.left(equals);
            const store::MoreOption* option = store::findMoreOption(name);
            if (equals < 0 || option == nullptr) {
                QStringList names;
                for (const store::MoreOption& known : store::moreOptions()) {
                    names << known.name;
                }
                return mistake(
                    equals < 0 ? QStringLiteral("--set takes NAME=VALUE, not \"%1\".").arg(setting)
                               : QStringLiteral("there is no option \"%1\"; the "
                                                "options are %2.")
                                     .arg(name, names.join(QStringLiteral(", "))));
            }
            const store::ReadValue read =
                store::readValue(*option, QStringView(setting).mid(equals + 1));
            if (!read.value) {
                return mistake(read.mistake);
            }
            // The last value given for an option is the one written.
            const auto same =
                std::find_if(result.setOptions.begin(), result.setOptions.end(),
                             [option](const auto& set) { return set.first == option; });
            // With A=1, B=2, A=3 the list ends as A=3, B=2: a repeat replaces the value and keeps
            // the first position. Comparing pointers relies on findMoreOption giving one address
            // per option.
            if (same != result.setOptions.end()) {
                same->second = *read.value;
            } else {
                result.setOptions.emplace_back(option, *read.value);
            }
        }
        result.listOptions = parser.isSet(kOptions);
        result.storePath = parser.value(kStore);
        // An absent --store also leaves the path empty, which means the usual store, so isSet is
        // what tells a given but empty path from none.
        if (parser.isSet(kStore) && result.storePath.isEmpty()) {
            return mistake(QStringLiteral("--store needs the path of a store file."));
        }
    } else if (parser.isSet(kAutostart)) {
        const QString value = parser.value(kAutostart);
        if (value != QLatin1String("on") && value != QLatin1String("off")) {
            return mistake(
                QStringLiteral("--autostart takes \"on\" or \"off\", not \"%1\".").arg(value));
        }
        if (parser.isSet(kStore) || parser.isSet(kMinimized) || parser.isSet(kNewInstance)) {
            return mistake(
                QStringLiteral("--autostart goes alone: the entry it writes starts the "
                               "program with --minimized on the usual store."));
        }
        // "off" stores false in the optional, which then still holds a value, so a caller must
        // test for presence before reading which way it goes.
        result.autostart = value == QLatin1String("on");
    } else {
        if (parser.isSet(kStore)) {
            result.storePath = parser.value(kStore);
            if (result.storePath.isEmpty()) {
                return mistake(QStringLiteral("--store needs the path of a store file."));
            }
        }
        result.minimized = parser.isSet(kMinimized);
        result.newInstance = parser.isSet(kNewInstance);
    }
    return result;
}

}  // namespace app
