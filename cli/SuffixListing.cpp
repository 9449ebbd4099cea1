/*
 * Shows by which way names under each suffix would be asked, without checking a name. It first
 * gathers pairs of suffix and route, then writes one line for each while counting the kinds, and
 * closes with the sums on err.
 */
#include "cli/SuffixListing.h"
#include "service/registry/RegistryRoutes.h"

#include <QMap>

void listSuffixes(const RegistryConfig& config, QTextStream& out, QTextStream& err)
{
    const RegistryRoutes routes(config);
    const bool dnsOn = !config.dns.off;
    // A registry file answers for every suffix on offer; no registry, no DNS is asked.
    const bool fromFile = !config.registryFile.isEmpty();
    // Pointers to the routes, not copies: routes has to live as long as this list.
    QList<std::pair<QString, const RegistryRoute*>> listed;
    if (config.suffixes.isAll()) {
        for (const RegistryRoute& route : routes.all())
            listed.append({route.suffix, &route});
    } else {
        // Routes are looked up by the last label alone: co.uk takes the route of uk, while its
        // line still shows co.uk.
        for (const QString& suffix : config.suffixes.listed())
            listed.append({suffix, &routes.of(suffix.section(u'.', -1))});
    }
    const QList<QLatin1StringView> kinds = fromFile
        ? QList<QLatin1StringView>{QLatin1StringView("file"), QLatin1StringView("none")}
        : QList<QLatin1StringView>{QLatin1StringView("rdap"), QLatin1StringView("whois"), QLatin1StringView("dns"),
                                   QLatin1StringView("none")};
    QMap<QLatin1StringView, int> counts;
    for (const auto& [suffix, route] : listed) {
        const QLatin1StringView kind = !fromFile ? route->kind(dnsOn)
            : route->takesNames                  ? QLatin1StringView("file")
                                                 : QLatin1StringView("none");
        ++counts[kind];
        const QString server = kind == QLatin1StringView("file") ? config.registryFile
            : route->rdap.exists()                                ? route->rdap.name
            : route->whois.exists()                               ? route->whois.name
                                                                  : QStringLiteral("-");
        const bool asked = kind != QLatin1StringView("none") && kind != QLatin1StringView("file");
        out << suffix << '\t' << kind << '\t' << server << '\t' << (asked ? route->canary : QStringLiteral("-"))
            << '\n';
    }
    // The table goes out before the summary: each stream has its own buffer, and on a shared
    // terminal the summary could otherwise come first.
    out.flush();
    QStringList summary;
    // Goes by kinds, not by counts, so the order is fixed and a kind that did not come up still
    // shows as 0: "rdap 2, whois 0, dns 1, none 0".
    for (const QLatin1StringView kind : kinds)
        summary.append(QStringLiteral("%1 %2").arg(counts.value(kind)).arg(kind));
    const QString from = fromFile ? QStringLiteral("aus der Registerdatei „%1“, keine Registrierungsstelle gefragt")
                                        .arg(config.registryFile)
                                  : config.data->describeBootstrap();
    err << summary.join(QStringLiteral(", ")) << QStringLiteral(" (%1 Endungen; %2)\n").arg(listed.size()).arg(from);
    err.flush();
}
