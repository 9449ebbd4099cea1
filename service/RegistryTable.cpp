#include "service/RegistryTable.h"

using L = QLatin1StringView;

namespace {

bool containsAny(const QString& text, const QList<QLatin1StringView>& patterns, const QString& name)
{
    for (const QLatin1StringView pattern : patterns) {
        if (text.contains(QString(pattern).replace(QLatin1StringView("%1"), name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QByteArray WhoisServer::queryFor(const QString& name) const
{
    return QString(query).replace(QLatin1StringView("%1"), name).toLatin1();
}

WhoisServer::Reading WhoisServer::read(const QByteArray& reply, const QString& name) const
{
    const QString text = QString::fromUtf8(reply).simplified();
    if (containsAny(text, throttled, name))
        return Reading::Throttled;
    const bool saysFree = containsAny(text, free, name);
    const bool saysRegistered = containsAny(text, registered, name);
    if (saysFree != saysRegistered)
        return saysFree ? Reading::Free : Reading::Registered;
    return Reading::Unclear;
}

namespace RegistryTable {

const QList<RegistryEntry>& entries()
{
    static const QList<RegistryEntry> table{
        {L("de"), L("https://rdap.denic.de/"),
         WhoisServer{L("whois.denic.de"), L("-T dn,ace %1\r\n"), {L("Status: free")},
                     {L("Status: connect"), L("Status: failed"), L("Status: redemptionPeriod")},
                     {L("access control limit")}}},
        {L("com"), L("https://rdap.verisign.com/com/v1/"),
         WhoisServer{L("whois.verisign-grs.com"), L("domain %1\r\n"), {L("No match for")},
                     {L("Domain Name: %1")}, {}}},
        {L("net"), L("https://rdap.verisign.com/net/v1/"),
         WhoisServer{L("whois.verisign-grs.com"), L("domain %1\r\n"), {L("No match for")},
                     {L("Domain Name: %1")}, {}}},
        {L("org"), L("https://rdap.publicinterestregistry.org/rdap/"),
         WhoisServer{L("whois.pir.org"), L("%1\r\n"), {L("NOT FOUND")}, {L("Domain Name: %1")},
                     {L("WHOIS LIMIT EXCEEDED")}}},
        // The registry has retired its WHOIS server.
        {L("info"), L("https://rdap.identitydigital.services/rdap/"), std::nullopt},
        {L("biz"), L("https://rdap.nic.biz/"),
         WhoisServer{L("whois.nic.biz"), L("%1\r\n"), {L("No Data Found")}, {L("Domain Name: %1")},
                     {}}},
        // No RDAP server of its own.
        {L("ws"), L(),
         WhoisServer{L("whois.website.ws"), L("%1\r\n"), {L("No match for")}, {L("Domain Name: %1")},
                     {}}},
        {L("us"), L("https://rdap.nic.us/"),
         WhoisServer{L("whois.nic.us"), L("%1\r\n"), {L("No Data Found"), L("Not found:")},
                     {L("Domain Name: %1")}, {}}},
        {L("ag"), L("https://rdap.identitydigital.services/rdap/"),
         WhoisServer{L("whois.nic.ag"), L("%1\r\n"), {L("NOT FOUND")}, {L("Domain Name: %1")}, {}}},
        // Lists the name on the line after "Domain:".
        {L("as"), L("https://rdap.nic.as/"),
         WhoisServer{L("whois.nic.as"), L("%1\r\n"), {L("NOT FOUND")}, {L("Domain: %1")}, {}}},
    };
    return table;
}

const RegistryEntry* find(QStringView suffix)
{
    for (const RegistryEntry& entry : entries()) {
        if (entry.suffix == suffix)
            return &entry;
    }
    return nullptr;
}

} // namespace RegistryTable
