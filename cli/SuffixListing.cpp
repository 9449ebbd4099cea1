#include "cli/SuffixListing.h"
#include "service/registry/RegistryRoutes.h"

#include <QMap>

void listSuffixes(const RegistryConfig& config, QTextStream& out, QTextStream& err)
{
    const RegistryRoutes routes(config);
    const bool dnsOn = !config.dns.off;
    QList<std::pair<QString, const RegistryRoute*>> listed;
    if (config.suffixes.isAll()) {
        for (const RegistryRoute& route : routes.all())
            listed.append({route.suffix, &route});
    } else {
        for (const QString& suffix : config.suffixes.listed())
            listed.append({suffix, &routes.of(suffix.section(u'.', -1))});
    }
    const QList<QLatin1StringView> kinds{QLatin1StringView("rdap"), QLatin1StringView("whois"),
                                         QLatin1StringView("dns"), QLatin1StringView("none")};
    QMap<QLatin1StringView, int> counts;
    for (const auto& [suffix, route] : listed) {
        const QLatin1StringView kind = route->kind(dnsOn);
        ++counts[kind];
        const QString server = route->rdap.exists() ? route->rdap.name
                               : route->whois.exists() ? route->whois.name
                                                       : QStringLiteral("-");
        const QString canary = kind == QLatin1StringView("none") ? QStringLiteral("-") : route->canary;
        out << suffix << '\t' << kind << '\t' << server << '\t' << canary << '\n';
    }
    out.flush();
    QStringList summary;
    for (const QLatin1StringView kind : kinds)
        summary.append(QStringLiteral("%1 %2").arg(counts.value(kind)).arg(kind));
    err << summary.join(QStringLiteral(", ")) << QStringLiteral(" (%1 Endungen; %2)\n")
                                                     .arg(listed.size())
                                                     .arg(config.data->describeBootstrap());
    err.flush();
}
