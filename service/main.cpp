#include "core/ExitCode.h"
#include "service/http/AccessLog.h"
#include "service/CheckServer.h"
#include "service/DnsProbe.h"
#include "service/RegistryProbe.h"
#include "service/registry/ServiceOptions.h"
#include "service/state/redis/RedisServiceState.h"
#include "service/state/redis/SharedStateOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

void tell(const QString& message)
{
    QTextStream(stderr) << "avelin-server: " << message << Qt::endl;
}

int refuse(const QString& message)
{
    tell(message);
    return ExitCode::badStart;
}

// Each change of the connection once on stderr, where the service manager's
// journal keeps it.
std::shared_ptr<RedisServiceState> shareState(const SharedStateOptions::Values& shared)
{
    auto state = std::make_shared<RedisServiceState>(shared.redis, shared.instances);
    const QString where = shared.redis.text();
    QObject::connect(&state->connection(), &RedisConnection::up, [where] {
        tell(QStringLiteral("Antworten und Grenzen je Registrierungsstelle werden über Redis unter %1 "
                            "geteilt.")
                 .arg(where));
    });
    QObject::connect(&state->connection(), &RedisConnection::down, [where, shared](const QString& reason) {
        tell(QStringLiteral("Redis unter %1 ist nicht erreichbar (%2). Bis Redis zurück ist, nutzt diese "
                            "Instanz nur ihre eigenen Antworten und ihren Teil der Grenzen je "
                            "Registrierungsstelle (--instances %3).")
                 .arg(where, reason)
                 .arg(shared.instances));
    });
    state->connection().open();
    return state;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("avelin-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AVELIN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Avelin-Prüfdienst: beantwortet die Prüfadresse "
                       "/cgi-bin/avelin/avelin.cgi?domain=NAME mit einer Weiterleitung auf die "
                       "Ergebnisseite für NAME."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Loopback unless told otherwise: exposed, it belongs behind a reverse proxy.
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Hört auf <host:port>, Vorgabe 127.0.0.1:8080; Port 0 wählt einen freien."),
        QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption probeOption(
        QStringLiteral("probe"),
        QStringLiteral("Fragt jede Registrierungsstelle nach einem vergebenen und einem freien "
                       "Namen, zeigt die Antworten und Zeiten und endet."));
    const QCommandLineOption accessLogOption(
        QStringLiteral("access-log"),
        QStringLiteral("Hängt für jede Anfrage eine Zeile mit Methode und Ziel an <datei> an."),
        QStringLiteral("datei"));
    parser.addOptions({listenOption, probeOption, accessLogOption});
    const ServiceOptions serviceOptions;
    serviceOptions.addTo(parser);
    const SharedStateOptions sharedStateOptions;
    sharedStateOptions.addTo(parser);
    parser.process(app);

    Result<ServiceConfig> config = serviceOptions.read(parser);
    if (!config)
        return refuse(config.reason());
    const Result<SharedStateOptions::Values> shared = sharedStateOptions.read(parser);
    if (!shared)
        return refuse(shared.reason());
    if (!shared->redis.isNull()) {
        if (!config->registryFile.isEmpty())
            return refuse(QStringLiteral("--shared-state gilt nur für die Registrierungsstellen selbst, "
                                         "nicht zusammen mit --registry."));
        config->state = shareState(*shared);
    }

    QTextStream out(stdout);
    if (parser.isSet(probeOption)) {
        RegistryProbe probe(*config, out);
        // Whether DNS is evidence, per suffix, once the registries have answered.
        DnsProbe dnsProbe(*config, out);
        QObject::connect(&probe, &RegistryProbe::finished, &dnsProbe, &DnsProbe::run, Qt::QueuedConnection);
        QObject::connect(&dnsProbe, &DnsProbe::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        probe.run();
        return app.exec();
    }

    const std::optional<HostPort> listen = HostPort::parse(parser.value(listenOption), std::nullopt);
    const QHostAddress address(listen ? listen->host : QString());
    if (address.isNull())
        return refuse(QStringLiteral("--listen erwartet eine IP-Adresse und einen Port, etwa "
                                   "127.0.0.1:8080, nicht „%1“.")
                        .arg(parser.value(listenOption)));
    CheckServer server(*config);
    if (parser.isSet(accessLogOption)) {
        Result<std::unique_ptr<AccessLog>> accessLog = AccessLog::open(parser.value(accessLogOption));
        if (!accessLog)
            return refuse(accessLog.reason());
        server.setAccessLog(std::move(*accessLog));
    }
    if (const Result<void> listening = server.listen(address, listen->port); !listening)
        return refuse(listening.reason());
    out << "Avelin-Prüfdienst bereit: http://" << HostPort{address.toString(), server.serverPort()}.text()
        << "/cgi-bin/avelin/avelin.cgi?domain=" << Qt::endl;
    return app.exec();
}
