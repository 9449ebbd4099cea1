#include "service/state/redis/SharedStateOptions.h"

#include <QHostAddress>

namespace {

constexpr quint16 redisPort = 6379;

// "redis://IP:PORT[/DB]" or "unix:PATH". Only an IP address or localhost: hiredis
// would look any other name up anew on every reconnect, and a slow name server would
// hold every check.
std::optional<RedisAddress> redisAddress(const QString& text)
{
    RedisAddress address;
    if (text.startsWith(u"unix:")) {
        address.socketPath = text.sliced(5);
        return address.socketPath.isEmpty() ? std::nullopt : std::optional(address);
    }
    const QString scheme = QStringLiteral("redis://");
    if (!text.startsWith(scheme))
        return std::nullopt;
    const QString rest = text.sliced(scheme.size());
    const qsizetype slash = rest.indexOf(u'/');
    const QString hostPort = slash < 0 ? rest : rest.first(slash);
    const std::optional<HostPort> server = HostPort::parse(hostPort, redisPort);
    if (!server || QHostAddress(server->host).isNull())
        return std::nullopt;
    address.tcp = *server;
    if (slash >= 0) {
        const QString database = rest.sliced(slash + 1);
        bool isNumber = false;
        address.database = database.toInt(&isNumber);
        const bool onlyDigits = std::all_of(database.cbegin(), database.cend(),
                                            [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!isNumber || !onlyDigits)
            return std::nullopt;
    }
    return address;
}

} // namespace

SharedStateOptions::SharedStateOptions()
    : m_sharedState(QStringLiteral("shared-state"),
                    QStringLiteral("Teilt Antworten und die Grenzen je Registrierungsstelle mit den "
                                   "anderen Instanzen über den Redis-Server unter <adresse>: "
                                   "redis://IP-ADRESSE:PORT[/DATENBANK] (oder localhost statt der "
                                   "IP-Adresse) oder unix:PFAD."),
                    QStringLiteral("adresse")),
      m_instances(QStringLiteral("instances"),
                  QStringLiteral("So viele Instanzen teilen sich den Zustand (Vorgabe 1); ist Redis "
                                 "nicht erreichbar, hält jede allein ihren Teil der Grenzen ein."),
                  QStringLiteral("anzahl"))
{
}

void SharedStateOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({m_sharedState, m_instances});
}

Result<SharedStateOptions::Values> SharedStateOptions::read(const QCommandLineParser& parser) const
{
    Values values;
    if (parser.isSet(m_sharedState)) {
        const QString text = parser.value(m_sharedState);
        const std::optional<RedisAddress> address = redisAddress(text);
        if (!address)
            return Failure{QStringLiteral("--shared-state erwartet redis://IP-ADRESSE:PORT[/DATENBANK] "
                                          "oder unix:PFAD, etwa redis://127.0.0.1:6379/0, nicht „%1“. "
                                          "Als Name gilt nur localhost: jeden anderen fragte hiredis bei "
                                          "jedem neuen Verbindungsaufbau wieder beim Namensdienst nach.")
                               .arg(text)};
        values.redis = *address;
    }
    if (parser.isSet(m_instances)) {
        const QString text = parser.value(m_instances);
        bool isNumber = false;
        values.instances = text.toInt(&isNumber);
        if (!isNumber || values.instances < 1 || values.instances > mostInstances)
            return Failure{QStringLiteral("--instances erwartet die Zahl der Instanzen von 1 bis %1, "
                                          "nicht „%2“.")
                               .arg(mostInstances)
                               .arg(text)};
        if (values.redis.isNull())
            return Failure{QStringLiteral("--instances gilt nur zusammen mit --shared-state: ohne "
                                          "teilt keine Instanz etwas mit einer anderen.")};
    }
    return values;
}
