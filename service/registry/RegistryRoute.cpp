#include "service/registry/RegistryRoute.h"

QLatin1StringView RegistryRoute::kind(bool dnsOn) const
{
    if (rdap.exists())
        return QLatin1StringView("rdap");
    if (whois.exists())
        return QLatin1StringView("whois");
    return QLatin1StringView(dnsOn && takesNames ? "dns" : "none");
}

QString RegistryRoute::noService() const
{
    return QStringLiteral("keine Auskunftsstelle für .%1").arg(suffix);
}
