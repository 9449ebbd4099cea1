#include "service/registry/RegistryTable.h"

using L = QLatin1StringView;

namespace RegistryTable {

const QList<RegistryEntry>& entries()
{
    // Servers as found on 2026-12-18 in the sources named at each row. "IANA" is
    // IANA's RDAP bootstrap (dns.json) and root zone database as public clients
    // carry them; many ccTLDs run RDAP without being in the bootstrap. The canary
    // keeps a base that has moved from turning every name free.
    static const QList<RegistryEntry> table{
        // RDAP: not in IANA's bootstrap; meeb/whoisit overrides (2021-11-30, still
        // there 2026-01-05). WHOIS: IANA; answered in flipbit/whois captures, 2026.
        {L("de"), L("https://rdap.denic.de/"), L("denic.de"),
         WhoisServer{L("whois.denic.de"), L("-T dn,ace %1\r\n"), {L("Domain"), L("Domain-Ace")},
                     {L("Domain: %1\nStatus: free"), L("Domain-Ace: %1\nStatus: free")},
                     {L("Status: connect"), L("Status: failed"), L("Status: redemptionPeriod")},
                     {L("access control limit")}}},
        // RDAP: IANA. WHOIS: IANA; answered in flipbit/whois captures, 2026-07-12.
        {L("com"), L("https://rdap.verisign.com/com/v1/"), L("verisign.com"),
         WhoisServer{L("whois.verisign-grs.com"), L("domain %1\r\n"), {L("Domain Name")},
                     {L("No match for \"%1\".")}, {L("Domain Name: %1")}, {}}},
        // As .com.
        {L("net"), L("https://rdap.verisign.com/net/v1/"), L("internic.net"),
         WhoisServer{L("whois.verisign-grs.com"), L("domain %1\r\n"), {L("Domain Name")},
                     {L("No match for \"%1\".")}, {L("Domain Name: %1")}, {}}},
        // RDAP: IANA. WHOIS: IANA; answered in flipbit/whois captures, 2025-26. Its
        // free replies name no domain.
        {L("org"), L("https://rdap.publicinterestregistry.org/rdap/"), L("pir.org"),
         WhoisServer{L("whois.pir.org"), L("%1\r\n"), {L("Domain Name")},
                     {L("NOT FOUND"), L("Domain not found.")}, {L("Domain Name: %1")},
                     {L("WHOIS LIMIT EXCEEDED")}}},
        // RDAP: IANA (Identity Digital). WHOIS: none worth asking; whois.afilias.net
        // answers "TLD is not supported." (flipbit/whois capture, 2026-07-12).
        {L("info"), L("https://rdap.identitydigital.services/rdap/"), L("nic.info"), std::nullopt},
        // RDAP: IANA. WHOIS: IANA lists whois.nic.biz; flipbit/whois captures of
        // 2026-07-12 asked its alias whois.biz.
        {L("biz"), L("https://rdap.nic.biz/"), L("nic.biz"),
         WhoisServer{L("whois.nic.biz"), L("%1\r\n"), {L("Domain Name")}, {L("No Data Found")},
                     {L("Domain Name: %1")}, {}}},
        // RDAP: not in IANA's bootstrap; gbrown's survey of unlisted servers and a
        // client table that checked it with a known and a made-up name, 2026-10-08.
        // WHOIS: IANA; answered in flipbit/whois captures, 2026-07-12, with its new
        // "does not exist" wording.
        {L("ws"), L("https://rdap.website.ws/"), L("website.ws"),
         WhoisServer{L("whois.website.ws"), L("%1\r\n"), {L("Domain Name")},
                     {L("The queried object does not exist: %1."), L("No match for \"%1\".")},
                     {L("Domain Name: %1")}, {}}},
        // RDAP: not in IANA's bootstrap; meeb/whoisit overrides, 2026-01-05. WHOIS:
        // IANA; answered in flipbit/whois captures, 2026-07-12.
        {L("us"), L("https://rdap.nic.us/"), L("nic.us"),
         WhoisServer{L("whois.nic.us"), L("%1\r\n"), {L("Domain Name")},
                     {L("No Data Found"), L("Not found: %1")}, {L("Domain Name: %1")}, {}}},
        // RDAP: not in IANA's bootstrap; Identity Digital's, per meeb/whoisit
        // overrides, 2026-01-05. WHOIS: IANA; answered in flipbit/whois captures,
        // 2026-07-12; "Domain not found." in deaduseful/whois-parser captures, 2024.
        {L("ag"), L("https://rdap.identitydigital.services/rdap/"), L("nic.ag"),
         WhoisServer{L("whois.nic.ag"), L("%1\r\n"), {L("Domain Name")},
                     {L("NOT FOUND"), L("Domain not found.")}, {L("Domain Name: %1")}, {}}},
        // RDAP: IANA, per client tables of 2026 (one saw a 403 from cloud hosts).
        // WHOIS: IANA; in 2026 it answered "Server can't process your request." for
        // a registered name (flipbit/whois): that reads as "cannot tell". Lists the
        // name on the line after "Domain:".
        {L("as"), L("https://rdap.nic.as/"), L("nic.as"),
         WhoisServer{L("whois.nic.as"), L("%1\r\n"), {L("Domain")}, {L("NOT FOUND")},
                     {L("Domain: %1")}, {}}},
    };
    return table;
}

RegistryCeiling ceiling(QStringView suffix)
{
    // Kept apart from the servers' rows: figures follow what registries publish and
    // what users report, the rows their servers and texts. No registry here publishes
    // a limit for its RDAP server; public clients report temporary bans, and about
    // one query a second at some registries.
    // .de: DENIC varies its public WHOIS limit with load and publishes no figure;
    // heise (2010-06) saw a stop after five queries in a row. Our assumption: one at
    // a time, one a second.
    if (suffix == u"de")
        return {1, 1};
    // .com and .net (Verisign, one host for both), .org, .info and .ag (Identity
    // Digital, one host for both), .biz, .ws, .us, .as: no published figures. Our
    // assumption: two at a time and five a second, the limits this service kept for
    // every host before they adapted.
    return {2, 5};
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
