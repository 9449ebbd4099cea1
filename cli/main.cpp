#include "cli/CheckQueue.h"
#include "cli/Interruption.h"
#include "cli/NameInput.h"
#include "cli/ProgressLine.h"
#include "cli/ResultOutput.h"
#include "cli/ServerChecker.h"
#include "cli/ServiceChecker.h"
#include "core/ExitCode.h"
#include "platform/CheckAddress.h"
#include "service/registry/OpenRegistry.h"
#include "service/registry/ServiceOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <unistd.h>

namespace {

void say(const QString& message)
{
    QTextStream(stderr) << "avelin-check: " << message << '\n';
}

int refuse(const QString& message)
{
    say(message);
    return ExitCode::badStart;
}

QString usageError(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return QStringLiteral("Unbekannte Option „%1%2“. Hilfe: avelin-check --help")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    return QStringLiteral("Fehlerhafter Aufruf (%1). Hilfe: avelin-check --help").arg(parser.errorText());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("avelin-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AVELIN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Avelin auf der Kommandozeile: sagt für jeden Namen, ob er noch frei ist.\n"
        "Die Namen kommen aus den Argumenten, aus @DATEI oder, ohne Argumente, von der "
        "Standardeingabe; getrennt durch Kommas oder Zeilenenden, wie beim Import. name.* steht "
        "für den Namen unter allen zehn Endungen.\n"
        "Ende mit 0, wenn jeder Name eine eindeutige Antwort bekam, 1, wenn bei einigen keine "
        "Auskunft zu bekommen war, 2 bei falschem Aufruf oder unlesbarer Datei, 130 nach Strg+C."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("Ausgabe als text (Vorgabe: Name und Antwort), csv oder json (ein Objekt je "
                       "Zeile)."),
        QStringLiteral("format"), QStringLiteral("text"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Mit „free“: nur die freien Namen ausgeben."),
                                        QStringLiteral("antwort"));
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        QStringLiteral("Fragt den Prüfdienst avelin-server auf <host:port> statt der "
                       "Registrierungsstellen."),
        QStringLiteral("host:port"));
    const QCommandLineOption jobsOption(
        QStringLiteral("jobs"),
        QStringLiteral("Mit --server: so viele Verbindungen, jede mit einer Prüfung zur Zeit; "
                       "Vorgabe 4."),
        QStringLiteral("anzahl"), QStringLiteral("4"));
    parser.addOptions({formatOption, onlyOption, serverOption, jobsOption});
    const ServiceOptions serviceOptions;
    serviceOptions.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("namen"),
                                 QStringLiteral("Domainnamen, name.* oder @DATEI."),
                                 QStringLiteral("[NAME|@DATEI]…"));

    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(usageError(parser));
    if (parser.isSet(helpOption))
        parser.showHelp(ExitCode::success);
    if (parser.isSet(versionOption))
        parser.showVersion();

    const std::optional<ResultFormat::Kind> format = ResultFormat::named(parser.value(formatOption));
    if (!format)
        return refuse(QStringLiteral("--format erwartet text, csv oder json, nicht „%1“.")
                          .arg(parser.value(formatOption)));
    if (parser.isSet(onlyOption) && parser.value(onlyOption) != u"free")
        return refuse(QStringLiteral("--only kennt nur „free“, nicht „%1“.").arg(parser.value(onlyOption)));
    bool isNumber = false;
    const int jobs = parser.value(jobsOption).toInt(&isNumber);
    if (!isNumber || jobs < 1 || jobs > 64)
        return refuse(QStringLiteral("--jobs erwartet eine Zahl von 1 bis 64, nicht „%1“.")
                          .arg(parser.value(jobsOption)));
    const Result<ServiceConfig> config = serviceOptions.read(parser);
    if (!config)
        return refuse(config.reason());
    const bool useServer = parser.isSet(serverOption);
    if (parser.isSet(jobsOption) && !useServer)
        return refuse(QStringLiteral("--jobs gilt nur zusammen mit --server; ohne fragt avelin-check "
                                     "so viel auf einmal, wie die Registrierungsstellen erlauben."));
    if (useServer
        && (!config->registryFile.isEmpty() || !config->rdapOverrides.isEmpty()
            || !config->whoisOverrides.isEmpty()))
        // Silently checking against the server's registries instead would give other answers.
        return refuse(QStringLiteral("--registry, --rdap und --whois gelten nicht zusammen mit "
                                     "--server: der Prüfdienst fragt seine eigenen."));

    Result<std::unique_ptr<NameInput>> input = NameInput::open(parser.positionalArguments());
    if (!input)
        return refuse(input.reason());

    std::unique_ptr<Checker> checker;
    ServerChecker* server = nullptr;
    if (useServer) {
        const Result<CheckAddress> service = CheckAddress::fromServerAddress(parser.value(serverOption));
        if (!service)
            return refuse(service.reason());
        checker = std::make_unique<ServerChecker>(*service, jobs);
        server = static_cast<ServerChecker*>(checker.get());
    } else {
        Result<std::unique_ptr<Registry>> registry = openRegistry(*config);
        if (!registry)
            return refuse(registry.reason());
        checker = std::make_unique<ServiceChecker>(std::move(*registry));
    }

    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly))
        return refuse(QStringLiteral("Die Standardausgabe lässt sich nicht beschreiben."));
    ResultOutput output(standardOutput, ResultFormat(*format), parser.isSet(onlyOption));
    CheckQueue::Limits limits;
    if (useServer)
        limits.perRegistry = config->limits.lookupsInFlightPerHost;
    CheckQueue queue(**input, *checker, output, limits);
    QObject::connect(&queue, &CheckQueue::finished, &app, &QCoreApplication::quit);

    std::unique_ptr<ProgressLine> progress;
    if (ProgressLine::isWanted()) {
        progress = std::make_unique<ProgressLine>(queue);
        // Results on the same terminal must not land behind the progress.
        if (isatty(STDOUT_FILENO))
            output.setBeforeWriting([&progress] { progress->clear(); });
    }
    if (server)
        QObject::connect(server, &ServerChecker::failed, &app, [&progress](const QString& reason) {
            if (progress)
                progress->clear();
            say(reason);
        });
    Interruption interruption;
    QObject::connect(&interruption, &Interruption::requested, &queue, &CheckQueue::stop);

    queue.start();
    app.exec();
    progress.reset();

    if (interruption.isRequested()) {
        say(QStringLiteral("Abgebrochen; %1 gelesene Namen blieben ohne Antwort.").arg(queue.unansweredCount()));
        return ExitCode::interrupted;
    }
    if (!(*input)->failure().isEmpty())
        return refuse((*input)->failure());
    return queue.unknownCount() > 0 ? ExitCode::cannotTell : ExitCode::success;
}
