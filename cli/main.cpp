/*
 * Runs one batch of domain checks, from the command line to the exit code. Options that do not fit
 * together are refused before the input is opened, and --list-suffixes prints its table and ends
 * there. Otherwise a queue takes the names from the input, gives them to a checker (a registry
 * opened in this process or a remote server) and passes the answers to the result output, by way
 * of the reason report with --verbose. All this happens inside the Qt event loop, which the
 * queue's finished signal ends. Only then is an output file put in place and the exit code chosen.
 */
#include "cli/CheckQueue.h"
#include "cli/Interruption.h"
#include "cli/NameInput.h"
#include "cli/ProgressLine.h"
#include "cli/ReasonReport.h"
#include "cli/ResultOutput.h"
#include "cli/RemoteChecker.h"
#include "cli/InProcessChecker.h"
#include "cli/SuffixListing.h"
#include "contract/CheckRequest.h"
#include "contract/Suffixes.h"
#include "core/CommandLine.h"
#include "core/ExitCode.h"
#include "core/ProgramNotice.h"
#include "core/QtTranslation.h"
#include "contract/CheckAddress.h"
#include "service/registry/OpenRegistry.h"
#include "service/registry/RegistryData.h"
#include "service/registry/RegistryOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {

using ProgramNotice::refuse;
using ProgramNotice::tell;

// "avelin-check liste.txt" checks the name liste.txt; what was meant is likely @liste.txt.
void hintAtFiles(const QStringList& arguments)
{
    // Only a hint: the argument is still checked as a name, since a file may happen to be called
    // like one. With a file liste.txt in the working directory, liste.txt draws the hint, while
    // @liste.txt and - are passed over.
    for (const QString& argument : arguments) {
        if (!argument.startsWith(u'@') && argument != u"-" && QFileInfo(argument).isFile())
            tell(QStringLiteral("„%1“ wird als Name geprüft; für die Namen in der Datei: @%1").arg(argument));
    }
}

QString unwritable(const QSaveFile& file)
{
    return QStringLiteral("Die Ergebnisse lassen sich nicht nach „%1“ schreiben: %2.")
        .arg(file.fileName(), file.errorString());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("avelin-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AVELIN_VERSION));
    // Not fatal: a failure is told and the run goes on without the translation.
    if (const Result<void> translated = QtTranslation::installGerman(app); !translated)
        tell(translated.reason());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Avelin auf der Kommandozeile: sagt für jeden Namen, ob er noch frei ist.\n"
        "Die Namen kommen aus den Argumenten, aus @DATEI oder von der Standardeingabe (ohne "
        "Argumente, - oder @-); getrennt durch Kommas, Semikolons, Leerzeichen oder Zeilenenden, "
        "Anführungszeichen halten zusammen. Ein Punkt am Ende fällt weg, von einer Webadresse "
        "(https://…) zählt der Host. name.* steht für den Namen unter den Endungen von --suffixes, "
        "ohne Liste unter %1.\n"
        "Ende mit 0, wenn jeder Name eine eindeutige Antwort bekam, 1, wenn bei einigen keine "
        "Auskunft zu bekommen war, 2 bei falschem Aufruf oder unlesbarer Datei, 130 nach Strg+C, "
        "143 nach SIGTERM, 129 nach SIGHUP.")
                                          .arg(Suffixes::all().join(QStringLiteral(", "))));
    CommandLine::addStandardOptions(parser);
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
        QStringLiteral("Fragt den Prüfdienst avelin-server auf <host:port> (ohne Port: 8080, wie "
                       "avelin-server, anders als das Fenster avelin, wo 80 gilt; http://host meint 80; "
                       "auch http://host:port, wie er sich meldet) statt der "
                       "Registrierungsstellen: über seine JSON-API, mit seinen Gründen und Angaben zur "
                       "Registrierung, sonst über die Prüfadresse."),
        QStringLiteral("host:port"));
    const QCommandLineOption jobsOption(
        QStringLiteral("jobs"),
        QStringLiteral("Mit --server: so viele Verbindungen, jede mit einer Prüfung zur Zeit; "
                       "Vorgabe 4."),
        QStringLiteral("anzahl"), QStringLiteral("4"));
    const QCommandLineOption outputOption(
        QStringLiteral("output"),
        QStringLiteral("Schreibt die Ergebnisse in <datei> statt auf die Standardausgabe (-); erst "
                       "am Ende ersetzt sie eine frühere Datei dieses Namens."),
        QStringLiteral("datei"));
    const QCommandLineOption verboseOption = CommandLine::verboseOption(
        QStringLiteral("Nennt für jeden Namen ohne eindeutige Antwort auf der Standardfehlerausgabe den "
                       "Grund: welcher Server was geantwortet hat."));
    const QCommandLineOption listSuffixesOption(
        QStringLiteral("list-suffixes"),
        QStringLiteral("Nennt jede Endung, die avelin-check kennt (mit --suffixes die gewählten), je "
                       "Zeile mit Tabulatoren: Endung, wie gefragt wird (rdap, whois, dns für die "
                       "Delegation allein, none; file mit --registry), Server, Prüfname; am Ende die Zahl "
                       "je Art auf der Standardfehlerausgabe. Mit --rdap, --whois und --dns wie sie "
                       "gefragt würden; ohne Namen, --format, --output und --server."));
    parser.addOptions(
        {formatOption, onlyOption, outputOption, serverOption, jobsOption, verboseOption, listSuffixesOption});
    const RegistryOptions serviceOptions(RegistryOptions::Offered::All);
    serviceOptions.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("namen"),
                                 QStringLiteral("Domainnamen, name.* oder @DATEI."),
                                 QStringLiteral("[NAME|@DATEI]…"));

    // Parsing has to follow the last option added above, or that option would count as unknown.
    // What refuse returns is the exit code, so a refusal here and below leaves main at once.
    if (const std::optional<QString> wrong = CommandLine::parse(parser, QCoreApplication::arguments(), true))
        return refuse(*wrong);
    RegistryData::showInVersion(parser);
    CommandLine::answerHelpOrVersion(parser);
    // Stands before the values are looked at, so that a listing called with --format or --jobs is
    // refused for the combination, not for a bad value.
    if (parser.isSet(listSuffixesOption)) {
        // The listing is all it does: what it would pass over is a wrong call, not a silent one.
        QStringList passedOver;
        if (!parser.positionalArguments().isEmpty())
            passedOver.append(QStringLiteral("Namen"));
        for (const QCommandLineOption& option : {formatOption, onlyOption, outputOption, serverOption, jobsOption,
                                                 verboseOption}) {
            // isSet tells what was typed, so the defaults of --format and --jobs do not count as
            // passed over.
            if (parser.isSet(option))
                passedOver.append(QStringLiteral("--") + option.names().constLast());
        }
        if (!passedOver.isEmpty())
            return refuse(QStringLiteral("--list-suffixes nennt nur die Endungen und wie ihre Namen gefragt "
                                         "würden; dazu passen --suffixes, --registry, --rdap, --whois und "
                                         "--dns, nicht aber: %1.")
                              .arg(passedOver.join(QStringLiteral(", "))));
    }

    const std::optional<ResultFormat::Kind> format = ResultFormat::named(parser.value(formatOption));
    if (!format)
        return refuse(QStringLiteral("--format erwartet text, csv oder json, nicht „%1“.")
                          .arg(parser.value(formatOption)));
    if (parser.isSet(onlyOption) && parser.value(onlyOption) != u"free")
        return refuse(QStringLiteral("--only kennt nur „free“, nicht „%1“.").arg(parser.value(onlyOption)));
    // toInt gives 0 for text that is no number, so isNumber is what shows that "abc" failed to
    // convert. A typed 0 converts and is caught by the range; 1 and 64 still pass, 65 does not.
    bool isNumber = false;
    const int jobs = parser.value(jobsOption).toInt(&isNumber);
    if (!isNumber || jobs < 1 || jobs > 64)
        return refuse(QStringLiteral("--jobs erwartet eine Zahl von 1 bis 64, nicht „%1“.")
                          .arg(parser.value(jobsOption)));
    const Result<RegistryConfig> config = serviceOptions.read(parser);
    if (!config)
        return refuse(config.reason());
    const bool useServer = parser.isSet(serverOption);
    // The default of 4 means there is a value in any case, so isSet and not the value shows
    // whether --jobs was given.
    if (parser.isSet(jobsOption) && !useServer)
        return refuse(QStringLiteral("--jobs gilt nur zusammen mit --server; ohne fragt avelin-check "
                                     "so viel auf einmal, wie die Registrierungsstellen erlauben."));
    if (useServer
        && (!config->registryFile.isEmpty() || !config->rdapOverrides.isEmpty()
            || !config->whoisOverrides.isEmpty()))
        // Silently checking against the server's registries instead would give other answers.
        return refuse(QStringLiteral("--registry, --rdap und --whois gelten nicht zusammen mit "
                                     "--server: der Prüfdienst fragt seine eigenen."));
    // Asked of the parser and not of config: --dns counts as given whatever its value, even one
    // equal to the setting that holds without it.
    if (useServer && parser.isSet(QStringLiteral("dns")))
        return refuse(QStringLiteral("--dns gilt nicht zusammen mit --server: der Prüfdienst fragt "
                                     "sein eigenes DNS."));
    // Comes after the options are read, since the listing needs the suffixes and overrides in
    // config, and before the input is opened, so that a listing does not wait for names on
    // standard input.
    if (parser.isSet(listSuffixesOption)) {
        // A file that a run could not read is no answer for any suffix.
        if (!config->registryFile.isEmpty()) {
            // Opened only to learn whether that works: the registry is dropped again with the if,
            // and the table is built from config alone.
            if (const Result<std::unique_ptr<Registry>> registry = openRegistry(*config); !registry)
                return refuse(registry.reason());
        }
        QTextStream out(stdout);
        QTextStream err(stderr);
        listSuffixes(*config, out, err);
        return ExitCode::success;
    }

    // Opened before the checker and the output file, so that an input that cannot be opened ends
    // the run with neither of them set up.
    Result<std::unique_ptr<NameInput>> input = NameInput::open(parser.positionalArguments());
    if (!input)
        return refuse(input.reason());
    (*input)->expandWildcardsTo(config->suffixes.listed());
    // Told once the input has opened, so that a refused input shows its reason without hints
    // around it.
    hintAtFiles(parser.positionalArguments());
    // Whoever types the names sees them on the terminal, where a progress line would run
    // through them.
    const bool typed = (*input)->readsStandardInput() && isatty(STDIN_FILENO);

    // Owns whichever checker is chosen. server is a second pointer to the same object, which owns
    // nothing and is set for --server alone; it gives access to the failed signal further down,
    // and null there means that the registry is asked from this process.
    std::unique_ptr<Checker> checker;
    RemoteChecker* server = nullptr;
    if (useServer) {
        // A host alone is avelin-server on its own port, not a web server on 80.
        const Result<CheckAddress> service
            = CheckAddress::fromServerAddress(parser.value(serverOption), CheckRequest::servicePort);
        if (!service)
            return refuse(service.reason());
        checker = std::make_unique<RemoteChecker>(*service, jobs);
        server = static_cast<RemoteChecker*>(checker.get());
    } else {
        // The registry is moved out of this Result into the checker, so registry must not be used
        // after that.
        Result<std::unique_ptr<Registry>> registry = openRegistry(*config);
        if (!registry)
            return refuse(registry.reason());
        checker = std::make_unique<InProcessChecker>(std::move(*registry));
    }

    // Into a file under a temporary name, renamed at the end: an earlier list of results
    // stays whole until the new one is.
    QSaveFile outputFile(parser.value(outputOption));
    QFile standardOutput;
    // "--output -" means the same as no --output. outputFile then exists under a name of no use,
    // but it is neither opened nor committed.
    const bool toFile = parser.isSet(outputOption) && parser.value(outputOption) != u"-";
    // Opened before the first name is checked, so that an unwritable place shows at once and not
    // after a long run. Leaving main later without commit discards the temporary file, and an
    // earlier list stays as it was.
    if (toFile && !outputFile.open(QIODevice::WriteOnly))
        return refuse(unwritable(outputFile));
    if (!toFile && !standardOutput.open(stdout, QIODevice::WriteOnly))
        return refuse(QStringLiteral("Die Standardausgabe lässt sich nicht beschreiben."));
    // One of the two is open, and the output writes through this reference without knowing which.
    // QSaveFile and QFile are siblings, so the cast to their common base gives the conditional one
    // type.
    QFileDevice& device = toFile ? static_cast<QFileDevice&>(outputFile) : standardOutput;
    ResultOutput output(device, ResultFormat(*format), parser.isSet(onlyOption));
    QFile standardError;
    if (!standardError.open(stderr, QIODevice::WriteOnly))
        return refuse(QStringLiteral("Die Standardfehlerausgabe lässt sich nicht beschreiben."));
    // Built in any case, but given results only with --verbose, when the queue gets it as its sink
    // in place of output. It was handed output and so is declared after it.
    ReasonReport reasons(output, standardError);
    const bool verbose = parser.isSet(verboseOption);
    CheckQueue::Limits limits;
    if (useServer)
        limits.perRegistry = config->limits.lookupsInFlightPerHost;
    // A service elsewhere knows which suffixes it answers for; unless told, each name goes to it.
    const SuffixChoice offered
        = useServer && !parser.isSet(QStringLiteral("suffixes")) ? SuffixChoice::all(config->data) : config->suffixes;
    // The input, the checker and both sinks are handed over by reference; the queue is declared
    // after them and so is destroyed before them. Keep that order when moving any of these
    // declarations.
    CheckQueue queue(**input, *checker, verbose ? static_cast<ResultSink&>(reasons) : output, limits, offered);
    // Ends app.exec below; without it the program would stay in the event loop after the last
    // answer. quit has no effect before the loop runs, so finished has to come from within it.
    QObject::connect(&queue, &CheckQueue::finished, &app, &QCoreApplication::quit);

    // Stays null when names are typed or no progress is wanted. The lambdas below capture this
    // pointer by reference; those connected in either case have to test it before use.
    std::unique_ptr<ProgressLine> progress;
    if (typed)
        tell(QStringLiteral("Liest Namen von der Standardeingabe, bis Strg+D sie beendet."));
    else if (ProgressLine::isWanted()) {
        progress = std::make_unique<ProgressLine>(queue);
        // Results on the same terminal must not land behind the progress.
        if (!toFile && isatty(STDOUT_FILENO))
            output.setBeforeWriting([&progress] { progress->clear(); });
        // Set wherever the results go, unlike the one above: reasons writes its own lines to
        // standard error. Without --verbose the queue passes it nothing and this stays idle.
        reasons.setBeforeWriting([&progress] { progress->clear(); });
    }
    // This connection only tells the reason; it neither stops the queue nor changes the exit code.
    if (server)
        QObject::connect(server, &RemoteChecker::failed, &app, [&progress](const QString& reason) {
            if (progress)
                progress->clear();
            tell(reason);
        });
    QObject::connect(&queue, &CheckQueue::readAsHost, &app, [&progress](const QString& entry, const QString& host) {
        if (progress)
            progress->clear();
        tell(QStringLiteral("„%1“ wird als %2 geprüft.").arg(entry, host));
    });
    // Turns a signal into a request to the queue instead of the end of the process, so that the
    // code after the loop still runs: it keeps the results so far and counts the names left open.
    Interruption interruption;
    QObject::connect(&interruption, &Interruption::requested, &queue, &CheckQueue::stop);

    // Started once the connections stand, as a Qt signal sent before its connect is lost to that
    // receiver.
    queue.start();
    app.exec();
    // Taken away before the closing messages, so that none of them lands behind it.
    progress.reset();
    // What is known is kept, after Ctrl-C too, as on the standard output.
    if (toFile && !outputFile.commit())
        return refuse(unwritable(outputFile));

    // Looked at before the input's failure and the unknown answers: after a signal its exit code
    // wins over theirs. Only a failed commit above goes first.
    if (interruption.isRequested()) {
        const int signal = interruption.signal();
        // Other signals, Ctrl-C's SIGINT among them, add nothing, and the message reads
        // "Abgebrochen; 3 gelesene Namen blieben ohne Antwort."
        const QString by = signal == SIGTERM ? QStringLiteral(" durch SIGTERM")
            : signal == SIGHUP               ? QStringLiteral(" durch SIGHUP")
                                             : QString();
        tell(QStringLiteral("Abgebrochen%1; %2 gelesene Namen blieben ohne Antwort.")
                 .arg(by)
                 .arg(queue.unansweredCount()));
        // As the help promises, 128 plus the number of the signal: SIGINT is 2 and gives 130,
        // SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
        return ExitCode::afterSignal(signal);
    }
    // An input can open well and still fail while the queue reads it, so this is asked after the
    // loop. The answers up to that point are already in the output file, yet the run counts as
    // refused.
    if (!(*input)->failure().isEmpty())
        return refuse((*input)->failure());
    // A single name without a clear answer is enough for cannotTell, however many others were
    // answered.
    return queue.unknownCount() > 0 ? ExitCode::cannotTell : ExitCode::success;
}
