/*
 * Holds the RDAP and WHOIS servers of each supported suffix, along with how to ask its WHOIS
 * server and how to read the reply. A lookup finds the entry by suffix, sends what queryFor builds
 * and passes the reply to read. Reading goes by text patterns from the table, so a registry that
 * changes its wording needs a change there and not in the code.
 */
#include "service/RegistryTable.h"
#include "service/WhoisReply.h"

using L = QLatin1StringView;

QByteArray WhoisServer::queryFor(const QString& name) const
{
    // The name must be in its ACE form, as Latin-1 cannot hold every character. For example.de the
    // query is "-T dn,ace example.de" and the line end that the template brings.
    return QString(query).replace(QLatin1StringView("%1"), name).toLatin1();
}

WhoisServer::Reading WhoisServer::read(const QByteArray& reply, const QString& name) const
{
    const WhoisReply text(reply);
    // Comes first, so that a limit text wins over anything else in the reply. With an empty list,
    // as for com, no reply counts as throttled.
    if (std::any_of(throttled.cbegin(), throttled.cend(), [&text](L t) { return text.contains(t); }))
        return Reading::Throttled;
    const QStringList about = text.namesIn(nameFields);
    // One foreign name is enough to distrust the reply, even beside the right one. A reply that
    // names no domain passes, since some registries leave it out when the name is free.
    if (std::any_of(about.cbegin(), about.cend(), [&name](const QString& named) {
            return named.compare(name, Qt::CaseInsensitive) != 0;
        }))
        return Reading::Unclear;
    const auto says = [&text, &name](const QList<L>& patterns) {
        return std::any_of(patterns.cbegin(), patterns.cend(),
                           [&text, &name](L pattern) { return text.hasLines(pattern, name); });
    };
    const bool saysFree = says(free);
    const bool saysRegistered = says(registered);
    // Only one side matching is an answer. Both or neither, as after a change of wording, stays
    // Unclear rather than becoming a guess.
    if (saysFree != saysRegistered)
        return saysFree ? Reading::Free : Reading::Registered;
    return Reading::Unclear;
}

namespace RegistryTable {

const QList<RegistryEntry>& entries()
{
    // Built on the first call and never changed, so the pointers find returns stay valid while the
    // program runs.
    static const QList<RegistryEntry> table{
        {L("de"), L("https://rdap.denic.de/"),
         WhoisServer{L("whois.denic.de"), L("-T dn,ace %1\r\n"), {L("Domain"), L("Domain-Ace")},
                     {L("Domain: %1\nStatus: free"), L("Domain-Ace: %1\nStatus: free")},
                     {L("Status: connect"), L("Status: failed"), L("Status: redemptionPeriod")},
                     {L("access control limit")}}},
        {L("com"), L("https://rdap.verisign.com/com/v1/"),
         WhoisServer{L("whois.verisign-grs.com"), L("domain %1\r\n"), {L("Domain Name")},
                     {L("No match for \"%1\".")}, {L("Domain Name: %1")}, {}}},
        {L("net"), L("https://rdap.verisign.com/net/v1/"),
         WhoisServer{L("whois.verisign-grs.com"), L("domain %1\r\n"), {L("Domain Name")},
                     {L("No match for \"%1\".")}, {L("Domain Name: %1")}, {}}},
        // Its free replies name no domain.
        {L("org"), L("https://rdap.publicinterestregistry.org/rdap/"),
         WhoisServer{L("whois.pir.org"), L("%1\r\n"), {L("Domain Name")},
                     {L("NOT FOUND"), L("Domain not found.")}, {L("Domain Name: %1")},
                     {L("WHOIS LIMIT EXCEEDED")}}},
        // The registry has retired its WHOIS server.
        {L("info"), L("https://rdap.identitydigital.services/rdap/"), std::nullopt},
        {L("biz"), L("https://rdap.nic.biz/"),
         WhoisServer{L("whois.nic.biz"), L("%1\r\n"), {L("Domain Name")}, {L("No Data Found")},
                     {L("Domain Name: %1")}, {}}},
        // No RDAP server of its own.
        {L("ws"), L(),
         WhoisServer{L("whois.website.ws"), L("%1\r\n"), {L("Domain Name")},
                     {L("The queried object does not exist: %1."), L("No match for \"%1\".")},
                     {L("Domain Name: %1")}, {}}},
        {L("us"), L("https://rdap.nic.us/"),
         WhoisServer{L("whois.nic.us"), L("%1\r\n"), {L("Domain Name")},
                     {L("No Data Found"), L("Not found: %1")}, {L("Domain Name: %1")}, {}}},
        {L("ag"), L("https://rdap.identitydigital.services/rdap/"),
         WhoisServer{L("whois.nic.ag"), L("%1\r\n"), {L("Domain Name")}, {L("NOT FOUND")},
                     {L("Domain Name: %1")}, {}}},
        // Lists the name on the line after "Domain:".
        {L("as"), L("https://rdap.nic.as/"),
         WhoisServer{L("whois.nic.as"), L("%1\r\n"), {L("Domain")}, {L("NOT FOUND")},
                     {L("Domain: %1")}, {}}},
    };
    return table;
}

const RegistryEntry* find(QStringView suffix)
{
    // An exact match, case included: "de" is found, "DE" and ".de" are not. Callers must expect
    // null.
    for (const RegistryEntry& entry : entries()) {
        if (entry.suffix == suffix)
            return &entry;
    }
    return nullptr;
}

} // namespace RegistryTable
