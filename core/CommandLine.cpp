#include "core/CommandLine.h"
#include "core/ExitCode.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

const QString versionName = QStringLiteral("version");

QString helpHint()
{
    return QStringLiteral("Hilfe: %1 --help").arg(QCoreApplication::applicationName());
}

QString wrongCall(const QCommandLineParser& parser, bool parsed)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        const QString dashed = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        // Where -v means nothing: those who meant the version are told where it is.
        const QString version = name == u"v" ? QStringLiteral(" (die Version zeigt -V)") : QString();
        return QStringLiteral("Unbekannte Option „%1“%2. %3").arg(dashed, version, helpHint());
    }
    if (!parsed)
        return QStringLiteral("Fehlerhafter Aufruf (%1). %2").arg(parser.errorText(), helpHint());
    return QStringLiteral("Unerwartetes Argument „%1“: %2 nimmt keine Argumente. %3")
        .arg(parser.positionalArguments().first(), QCoreApplication::applicationName(), helpHint());
}

} // namespace

void CommandLine::addStandardOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    // Qt's own version option takes -v.
    parser.addOption(QCommandLineOption({QStringLiteral("V"), versionName},
                                        QStringLiteral("Zeigt die Versionsinformation an.")));
}

QCommandLineOption CommandLine::verboseOption(const QString& description)
{
    return QCommandLineOption({QStringLiteral("v"), QStringLiteral("verbose")}, description);
}

std::optional<QString> CommandLine::parse(QCommandLineParser& parser, const QStringList& arguments,
                                          bool takesArguments)
{
    const bool parsed = parser.parse(arguments);
    if (parsed && (takesArguments || parser.positionalArguments().isEmpty()))
        return std::nullopt;
    return wrongCall(parser, parsed);
}

bool CommandLine::onlyPrints(const QCommandLineParser& parser)
{
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(versionName);
}

void CommandLine::answerHelpOrVersion(QCommandLineParser& parser)
{
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(ExitCode::success);
    // Qt lists its own options as well, and ends.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(*QCoreApplication::instance());
    if (parser.isSet(versionName))
        parser.showVersion();
}
