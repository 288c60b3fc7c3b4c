#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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

}  // namespace

CommandLine readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Watches a list of linked files and tells when one changes its length.\n"
                       "All its state lives in one store: %1, or the one --store names.")
            .arg(store::storePath()));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption minimized(
        QStringLiteral("minimized"),
        QStringLiteral("Starts with the main window minimised, as \"Scan Mode\" leaves it."));
    const QCommandLineOption storeOption(QStringLiteral("store"),
                                         QStringLiteral("Uses the store file at <path> instead."),
                                         QStringLiteral("path"));
    const QCommandLineOption newInstance(
        QStringLiteral("new-instance"),
        QStringLiteral("Starts even when a copy already runs on the store; else the running "
                       "copy shows its window."));
    const QCommandLineOption autostart(
        QStringLiteral("autostart"),
        QStringLiteral("Writes (on) or removes (off) the entry that starts the program "
                       "minimised when the desktop session begins, then ends."),
        QStringLiteral("on|off"));
    parser.addOptions({minimized, storeOption, newInstance, autostart});
    for (const auto& [name, takesValue] : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (takesValue) {
            option.setValueName(QStringLiteral("value"));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine result;
    const QString program = QStringLiteral("morvick-viewer");
    const auto mistake = [&program](const QString& what) {
        CommandLine wrong;
        wrong.exitStatus = 1;
        wrong.error = QStringLiteral("%1: %2\nTry \"%1 --help\".\n").arg(program, what);
        return wrong;
    };
    if (!parser.parse(arguments)) {
        return mistake(parser.errorText());
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.exitStatus = 0;
        // Read before the application object exists, the text cannot know the program's name.
        result.output = parser.helpText().replace(QLatin1String("<executable_name>"), program);
    } else if (parser.isSet(version)) {
        result.exitStatus = 0;
        result.output = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                      QCoreApplication::applicationVersion());
    } else if (!parser.positionalArguments().isEmpty()) {
        return mistake(QStringLiteral("takes no arguments, but was given \"%1\".")
                           .arg(parser.positionalArguments().front()));
    } else if (parser.isSet(autostart)) {
        const QString value = parser.value(autostart);
        if (value != QLatin1String("on") && value != QLatin1String("off")) {
            return mistake(
                QStringLiteral("--autostart takes \"on\" or \"off\", not \"%1\".").arg(value));
        }
        if (parser.isSet(storeOption) || parser.isSet(minimized) || parser.isSet(newInstance)) {
            return mistake(
                QStringLiteral("--autostart goes alone: the entry it writes starts the "
                               "program with --minimized on the usual store."));
        }
        result.autostart = value == QLatin1String("on");
    } else {
        if (parser.isSet(storeOption)) {
            result.storePath = parser.value(storeOption);
            if (result.storePath.isEmpty()) {
                return mistake(QStringLiteral("--store needs the path of a store file."));
            }
        }
        result.minimized = parser.isSet(minimized);
        result.newInstance = parser.isSet(newInstance);
    }
    return result;
}

}  // namespace app
