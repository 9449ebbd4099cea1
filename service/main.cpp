/*
 * Runs the check service, or one of two errands in its place: updating the registry bootstrap, or
 * probing the registries and DNS. main() parses the command line, lets each option group read its
 * part and gathers the results in one RegistryConfig, from which the probes or the CheckServer are
 * built. shareState() adds a Redis state to it, and handleSignals() turns signals into a reopened
 * log or a timed drain. The order counts: config is completed before it is used, the server
 * listens before readiness is reported, and what refers to the server is declared after it and so
 * destroyed first.
 */
#include "contract/CheckRequest.h"
#include "core/AddressRule.h"
#include "core/CommandLine.h"
#include "core/ExitCode.h"
#include "core/ProgramNotice.h"
#include "core/QtTranslation.h"
#include "service/http/AccessLog.h"
#include "service/http/HttpLimits.h"
#include "service/CapacityOptions.h"
#include "service/CheckServer.h"
#ifdef Q_OS_UNIX
#include "core/ProcessSignals.h"
#endif
#include "service/BootstrapUpdate.h"
#include "service/DnsProbe.h"
#include "service/RegistryDataOptions.h"
#include "service/RegistryProbe.h"
#include "service/SystemdNotifier.h"
#include "service/monitoring/LookupJournal.h"
#include "service/registry/BootstrapSchedule.h"
#include "service/registry/RegistryDataFiles.h"
#include "service/registry/RegistryData.h"
#include "service/registry/RegistryOptions.h"
#include "service/state/redis/RedisStateBackend.h"
#include "service/state/redis/SharedStateOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

using ProgramNotice::refuse;
using ProgramNotice::tell;

// Each change of the connection once on stderr, where the service manager's
// journal keeps it.
std::shared_ptr<RedisStateBackend> shareState(const SharedStateOptions::Values& shared,
                                              const std::shared_ptr<ServiceMetrics>& metrics)
{
    auto state = std::make_shared<RedisStateBackend>(shared.redis, shared.instances, shared.secret);
    const QString where = shared.redis.text();
    if (shared.secret.isEmpty())
        tell(QStringLiteral("Ohne --shared-secret teilt diese Instanz über Redis keine Antworten, nur die "
                            "Grenzen je Registrierungsstelle."));
    // Gone until it is first reached.
    metrics->setRedisUp(false);
    // The handlers hold their own copies of where and metrics, since they run long after this
    // function has returned.
    QObject::connect(&state->connection(), &RedisConnection::up, [where, metrics] {
        metrics->setRedisUp(true);
        tell(QStringLiteral("Antworten und Grenzen je Registrierungsstelle werden über Redis unter %1 "
                            "geteilt.")
                 .arg(where));
    });
    QObject::connect(&state->connection(), &RedisConnection::down, [where, shared, metrics](const QString& reason) {
        metrics->setRedisUp(false);
        tell(QStringLiteral("Redis unter %1 ist nicht erreichbar oder nicht nutzbar (%2). Bis Redis zurück ist, nutzt diese "
                            "Instanz nur ihre eigenen Antworten und ihren Teil der Grenzen je "
                            "Registrierungsstelle (--instances %3).")
                 .arg(where, reason)
                 .arg(shared.instances));
    });
    // Opened only once both handlers are connected, so that the first report, up or down, is not
    // missed.
    state->connection().open();
    return state;
}

#ifdef Q_OS_UNIX
// SIGHUP after logrotate has moved the access log away; SIGTERM from the service
// manager, SIGINT from a terminal: the checks under way are answered first. The same
// signal a second time ends the service at once.
std::unique_ptr<ProcessSignals> handleSignals(CheckServer& server, AccessLog* log, const ServicePolicy& limits,
                                              const HttpLimits& http, SystemdNotifier& manager)
{
    // The caller has to keep the returned object for as long as signals matter: destroying it also
    // ends the connection to the handler below.
    auto processSignals = std::make_unique<ProcessSignals>();
    processSignals->watch(SIGHUP, ProcessSignals::Repeat::Always);
    processSignals->watch(SIGTERM, ProcessSignals::Repeat::Once);
    processSignals->watch(SIGINT, ProcessSignals::Repeat::Once);
    QCoreApplication* const app = QCoreApplication::instance();
    // Queued, so that quit() runs from the event loop and not in the middle of the server's own
    // emission.
    QObject::connect(&server, &CheckServer::stopped, app, &QCoreApplication::quit, Qt::QueuedConnection);
    // limits and http are captured by value because main() passes a temporary HttpLimits that is
    // gone once this function returns. server, log and manager are only referred to, and must
    // outlive the event loop.
    const auto received = [&server, log, limits, http, &manager](int signal) {
        if (signal == SIGHUP) {
            // Without --access-log there is no log, and SIGHUP must not end the service for that.
            if (!log) {
                // A reopening that fails is only reported; the service goes on. The result
                // declared here stays in scope for the branches after it.
                tell(QStringLiteral("SIGHUP: kein Anfrageprotokoll, nichts neu zu öffnen."));
            } else if (const Result<void> reopened = log->reopen(); !reopened) {
                tell(reopened.reason());
            } else {
                tell(QStringLiteral("Anfrageprotokoll „%1“ neu geöffnet.").arg(log->path()));
            }
            return;
        }
        tell(QStringLiteral("Nimmt keine Anfragen mehr an und endet, sobald die laufenden Prüfungen "
                            "beantwortet sind."));
        manager.stopping();
        // A check under way gets what it always got, its lookups' deadlines, RDAP's and
        // then WHOIS's, and a linger, and "cannot tell" after them; a client that does
        // not take its answer holds the service no longer than another linger.
        const std::chrono::milliseconds drainTime = 2 * limits.lookupTimeout + http.lingerTimeout;
        // With a lookup timeout of 10 s and a linger of 2 s, say, the drain may take 2 * 10 + 2 =
        // 22 s.
        server.stop(drainTime);
        // A backstop in case stopped() does not come: with the same figures it quits after 22 + 2
        // + 1 = 25 s. If the server stops sooner, its signal ends the event loop and this timer no
        // longer matters.
        QTimer::singleShot(drainTime + http.lingerTimeout + std::chrono::seconds(1), QCoreApplication::instance(),
                           &QCoreApplication::quit);
    };
    QObject::connect(processSignals.get(), &ProcessSignals::received, app, received);
    return processSignals;
}
#endif

} // namespace

// Wrong input leaves through refuse(), whose result is the exit code, and it does so before the
// server listens. The bootstrap update and the probe return from the middle, so what stands below
// them runs for the service alone.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("avelin-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AVELIN_VERSION));
    // A missing translation is no reason to stop: it is reported, and the texts of Qt itself stay
    // untranslated.
    if (const Result<void> translated = QtTranslation::installGerman(app); !translated)
        tell(translated.reason());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Avelin-Prüfdienst: beantwortet die Prüfadresse "
                       "/cgi-bin/avelin/avelin.cgi?domain=NAME mit einer Weiterleitung auf die "
                       "Ergebnisseite für NAME."));
    CommandLine::addStandardOptions(parser);
    // Loopback unless told otherwise: exposed, it belongs behind a reverse proxy.
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Hört auf <host:port>, Vorgabe 127.0.0.1:%1; Port 0 wählt einen freien.")
            .arg(CheckRequest::servicePort),
        QStringLiteral("host:port"), QStringLiteral("127.0.0.1:%1").arg(CheckRequest::servicePort));
    // A flag without a value: the suffixes to probe follow as positional arguments.
    const QCommandLineOption probeOption(
        QStringLiteral("probe"),
        QStringLiteral("Fragt die Registrierungsstelle jeder Endung, die der Dienst beantwortet (oder "
                       "jeder genannten), nach einem vergebenen und einem freien Namen, zeigt die "
                       "Antworten, Zeiten und Gründe und ob DNS je Endung gilt, und endet: mit 0, wenn "
                       "jeder Server richtig geantwortet hat und DNS für mindestens eine Endung gilt "
                       "(oder --dns off), sonst mit 1."));
    const QCommandLineOption accessLogOption(
        QStringLiteral("access-log"),
        QStringLiteral("Hängt für jede Anfrage eine Zeile im Format „combined“ (wie nginx) mit Dauer und "
                       "Quelle an <datei> an; SIGHUP öffnet sie neu."),
        QStringLiteral("datei"));
    // The default appears twice, in the help text and as the value used when the option is absent;
    // both come from the same constant.
    const QCommandLineOption clientChecksOption(
        QStringLiteral("client-checks"),
        QStringLiteral("So viele Prüfungen darf ein Client (eine Adresse) über die Prüfseite und die API zugleich "
                       "offen haben, Vorgabe %1; wer mehr fragt, bekommt 429 mit Retry-After.")
            .arg(CheckServer::defaultClientChecks),
        QStringLiteral("anzahl"), QString::number(CheckServer::defaultClientChecks));
    const QCommandLineOption verboseOption = CommandLine::verboseOption(
        QStringLiteral("Schreibt jede Abfrage bei einer Registrierungsstelle mit ihrer Dauer auf die "
                       "Standardfehlerausgabe, nicht nur die fehlgeschlagenen."));
    parser.addOptions({listenOption, probeOption, accessLogOption, clientChecksOption, verboseOption});
    // Each of these groups adds its options before the parse and reads them after it, so the
    // objects have to live across both.
    const RegistryOptions serviceOptions;
    serviceOptions.addTo(parser);
    const SharedStateOptions sharedStateOptions;
    sharedStateOptions.addTo(parser);
    const CapacityOptions capacityOptions;
    capacityOptions.addTo(parser);
    const RegistryDataOptions registryDataOptions;
    registryDataOptions.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("endungen"),
                                 QStringLiteral("Mit --probe: nur die Server dieser Endungen (etwa eu ch co.uk)."),
                                 QStringLiteral("[ENDUNG…]"));
    // Only --probe takes arguments: the suffixes it probes.
    const bool probing = QCoreApplication::arguments().contains(QStringLiteral("--probe"));
    // Whether positional arguments are allowed must be known before the parse, which is why
    // probing was taken from the raw arguments and not from the parser.
    if (const std::optional<QString> wrong = CommandLine::parse(parser, QCoreApplication::arguments(), probing))
        return refuse(*wrong);
    const QStringList probed = parser.positionalArguments();
    RegistryData::showInVersion(parser);
    CommandLine::answerHelpOrVersion(parser);

    const Result<RegistryDataOptions::Values> registryData = registryDataOptions.read(parser);
    if (!registryData)
        return refuse(registryData.reason());
    QTextStream out(stdout);
    // Returns before the remaining option groups are read, so their values are not checked for an
    // update. source is dereferenced here without a test: updateNow has to come with one.
    if (registryData->updateNow)
        return updateBootstrap(*registryData->source, out);

    // Not const, since cache size, shared state and probed suffixes are still written into it
    // below. Such changes belong before the probes or the server are built from it.
    Result<RegistryConfig> config = serviceOptions.read(parser);
    if (!config)
        return refuse(config.reason());
    const Result<SharedStateOptions::Values> shared = sharedStateOptions.read(parser);
    if (!shared)
        return refuse(shared.reason());
    const Result<CapacityOptions::Values> capacity = capacityOptions.read(parser);
    if (!capacity)
        return refuse(capacity.reason());
    config->limits.cacheEntries = capacity->cacheEntries;
    if (!shared->redis.isNull()) {
        // Checked before shareState(), so a refused combination does not open a connection to
        // Redis first.
        if (!config->registryFile.isEmpty())
            return refuse(QStringLiteral("--shared-state gilt nur für die Registrierungsstellen selbst, "
                                         "nicht zusammen mit --registry."));
        // Set ahead of the probe branch, so that a probe is built with the shared state as well.
        config->state = shareState(*shared, config->metrics);
    }

    if (parser.isSet(probeOption)) {
        // Without named suffixes, config keeps the choice it got from the options.
        if (!probed.isEmpty()) {
            const Result<SuffixChoice> chosen = SuffixChoice::named(probed, u"--probe", config->data);
            if (!chosen)
                return refuse(chosen.reason());
            config->suffixes = *chosen;
        }
        RegistryProbe probe(*config, out);
        // Whether DNS is evidence, per suffix, once the registries have answered.
        DnsProbe dnsProbe(*config, out);
        // The registries come first and DNS follows from the event loop, after the first probe has
        // finished emitting.
        QObject::connect(&probe, &RegistryProbe::finished, &dnsProbe, &DnsProbe::run, Qt::QueuedConnection);
        // run() is called before exec(), and a quit() before the loop runs would have no effect.
        // Queued, it waits for the loop even if a probe finishes at once.
        QObject::connect(&dnsProbe, &DnsProbe::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        probe.run();
        // For a monitor or a script: 0 only when every server answered as it should, and
        // DNS, unless switched off, counts for some suffix: a resolver that counts for none
        // is one that lies or is gone, and every name then waits for its registry.
        const int ended = app.exec();
        // quit() ends the loop with 0, so any other code comes from elsewhere and is passed on
        // instead of the verdict below.
        if (ended != 0)
            return ended;
        if (!dnsProbe.countsForSomeSuffix())
            tell(QStringLiteral("DNS gilt für keine Endung (DNS-Server: %1): jeder Name wartet auf seine "
                                "Registrierungsstelle.")
                     .arg(config->dns.text()));
        // Both have to hold: if every registry answered but DNS counts for no suffix, the result
        // is still probeFailed.
        return probe.allAnswered() && dnsProbe.countsForSomeSuffix() ? ExitCode::success : ExitCode::probeFailed;
    }
    // Each failed lookup goes to the journal; the probe shows its own.
    LookupJournal::showOnStderr(parser.isSet(verboseOption));

    // The same rule reads the value and, through explained(), words the refusal, so the two cannot
    // drift apart.
    const AddressRule listenRule{AddressRule::Hosts::IpAddressOrLocalhost, std::nullopt, true};
    const std::optional<HostPort> listen = listenRule.read(parser.value(listenOption));
    if (!listen)
        return refuse(QStringLiteral("--listen erwartet die Adresse, unter der der Dienst antwortet, etwa "
                                     "127.0.0.1:8080, nicht „%1“. %2")
                          .arg(parser.value(listenOption), listenRule.explained()));
    const QHostAddress address(listen->host);
    bool isNumber = false;
    const int clientChecks = parser.value(clientChecksOption).toInt(&isNumber);
    // toInt() clears isNumber for "abc", "2.5" and numbers too large for an int. The range then
    // turns away 0 and 10001, while 1 and 10000 pass.
    if (!isNumber || clientChecks < 1 || clientChecks > 10000)
        return refuse(QStringLiteral("--client-checks erwartet eine Zahl von 1 bis 10000, nicht „%1“.")
                          .arg(parser.value(clientChecksOption)));
    // Built only after the options have been checked; workers, client limit and access log are set
    // before listen(), so the first request already meets them.
    CheckServer server(*config);
    server.setWorkers(capacity->workers);
    server.setClientChecks(clientChecks);
    // Stays null without --access-log, which the SIGHUP handler tests for.
    AccessLog* log = nullptr;
    if (parser.isSet(accessLogOption)) {
        Result<std::unique_ptr<AccessLog>> accessLog = AccessLog::open(parser.value(accessLogOption));
        // A log that was asked for but cannot be opened stops the start, instead of the service
        // running without it.
        if (!accessLog)
            return refuse(accessLog.reason());
        // Taken before the move, which leaves accessLog empty. From then on the server owns the
        // log and this pointer only borrows it for SIGHUP.
        log = accessLog->get();
        server.setAccessLog(std::move(*accessLog));
    }
    // Done before anything is announced, so a port already in use ends the program without a ready
    // line.
    if (const Result<void> listening = server.listen(address, listen->port); !listening)
        return refuse(listening.reason());

    // An offline registry asks no RDAP server, and needs no bootstrap.
    std::unique_ptr<BootstrapSchedule> refresh;
    if (registryData->source && config->registryFile.isEmpty()) {
        // refresh is declared outside this block to live until main() returns; inside it, the
        // schedule would be destroyed at the closing brace.
        refresh = std::make_unique<BootstrapSchedule>(*registryData->source, RegistryDataFiles::refreshedBootstrap());
        // The server is the connection's context object, so the handler is not called once the
        // server is gone.
        QObject::connect(refresh.get(), &BootstrapSchedule::refreshed, &server,
                         [&server](const BootstrapRefresh::Outcome& outcome) {
            // With any other outcome only its text is reported, and the server keeps the data it
            // has.
            if (outcome.kind != BootstrapRefresh::Outcome::Kind::Replaced) {
                tell(outcome.text);
                return;
            }
            // The outcome is used only for its kind and text; the data is loaded anew, and the
            // same object is then handed to the server and described in the message.
            const std::shared_ptr<const RegistryData> data = RegistryData::load();
            server.useRegistryData(data);
            tell(outcome.text + QStringLiteral(" Von jetzt an gilt das %1.").arg(data->describeBootstrap()));
        });
    }

    // Declared before the signal handling, whose handler refers to it; being destroyed in reverse
    // order, the handler goes first.
    SystemdNotifier manager;
#ifdef Q_OS_UNIX
    const std::unique_ptr<ProcessSignals> processSignals = handleSignals(server, log, config->limits, HttpLimits{}, manager);
#endif
    const QString ready = QStringLiteral("Avelin-Prüfdienst bereit: http://%1/cgi-bin/avelin/avelin.cgi?domain=")
                              .arg(HostPort{address.toString(), server.serverPort()}.text());
    // Qt::endl also flushes, so a program reading this line through a pipe gets it at once and not
    // when the buffer fills.
    out << ready << Qt::endl;
    // A page that is not available does not stop the service; the reason is reported in place of
    // the line with the page's address.
    if (const QString missing = server.pageFailure(); !missing.isEmpty())
        tell(missing);
    else
        out << QStringLiteral("Prüfseite: http://%1/ und JSON-API: http://%1/api/")
                   .arg(HostPort{address.toString(), server.serverPort()}.text())
            << Qt::endl;
    // Comes last, when the server is listening and the signal handlers are in place, so whoever
    // waits for readiness can send requests or a SIGTERM straight away.
    manager.ready(ready);
    return app.exec();
}
