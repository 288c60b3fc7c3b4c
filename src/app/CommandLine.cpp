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

// What the program says of itself and takes; the window system's options are listed only when
// asked for with --help-all.
void describe(QCommandLineParser& parser, bool listToolkitOptions) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Watches a list of linked files and tells when one changes its length.\n"
                       "All its state lives in one store: %1")
            .arg(store::storePathForHelp()));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const auto& [name, takesValue] : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (takesValue) {
            option.setValueName(QStringLiteral("value"));
        }
        option.setDescription(QStringLiteral("The window system's own option."));
        if (!listToolkitOptions) {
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
    if (!parser.parse(arguments)) {
        result.exitStatus = 1;
        result.error =
            QStringLiteral("%1: %2\nTry \"%1 --help\".\n").arg(program, parser.errorText());
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.exitStatus = 1;
        result.error =
            QStringLiteral("%1: takes no arguments, but was given \"%2\".\nTry \"%1 --help\".\n")
                .arg(program, parser.positionalArguments().front());
    } else if (parser.isSet(QStringLiteral("help-all"))) {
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
    }
    return result;
}

}  // namespace app
