#include "service/registry/WhoisTable.h"

using L = QLatin1StringView;

namespace WhoisTable {

const QList<Row>& rows()
{
    // Each row with the recordings its texts come from. flipbit/whois's captures
    // (tools/Whois.Refresh, 2026-07-12, and the samples beside them) asked every
    // server below; the texts of the ten suffixes this program began with have been
    // asked by it since 2026-12-18.
    static const QList<Row> table{
        // Answered in flipbit/whois captures, 2026.
        {L("de"), WhoisServer{L("whois.denic.de"), L("-T dn,ace %1\r\n"), {L("Domain"), L("Domain-Ace")},
                              {L("Domain: %1\nStatus: free"), L("Domain-Ace: %1\nStatus: free")},
                              {L("Status: connect"), L("Status: failed"), L("Status: redemptionPeriod")},
                              {L("access control limit")}}},
        // Answered in flipbit/whois captures, 2026-07-12.
        {L("com"), WhoisServer{L("whois.verisign-grs.com"), L("domain %1\r\n"), {L("Domain Name")},
                               {L("No match for \"%1\".")}, {L("Domain Name: %1")}, {}}},
        // As .com.
        {L("net"), WhoisServer{L("whois.verisign-grs.com"), L("domain %1\r\n"), {L("Domain Name")},
                               {L("No match for \"%1\".")}, {L("Domain Name: %1")}, {}}},
        // Answered in flipbit/whois captures, 2025-26. Its free replies name no domain.
        // IANA names whois.publicinterestregistry.org; the recordings asked whois.pir.org.
        {L("org"), WhoisServer{L("whois.pir.org"), L("%1\r\n"), {L("Domain Name")},
                               {L("NOT FOUND"), L("Domain not found.")}, {L("Domain Name: %1")},
                               {L("WHOIS LIMIT EXCEEDED")}}},
        // IANA lists whois.nic.biz; flipbit/whois captures of 2026-07-12 asked its
        // alias whois.biz.
        {L("biz"), WhoisServer{L("whois.nic.biz"), L("%1\r\n"), {L("Domain Name")}, {L("No Data Found")},
                               {L("Domain Name: %1")}, {}}},
        // Answered in flipbit/whois captures, 2026-07-12, with its new "does not exist"
        // wording.
        {L("ws"), WhoisServer{L("whois.website.ws"), L("%1\r\n"), {L("Domain Name")},
                              {L("The queried object does not exist: %1."), L("No match for \"%1\".")},
                              {L("Domain Name: %1")}, {}}},
        // Answered in flipbit/whois captures, 2026-07-12.
        {L("us"), WhoisServer{L("whois.nic.us"), L("%1\r\n"), {L("Domain Name")},
                              {L("No Data Found"), L("Not found: %1")}, {L("Domain Name: %1")}, {}}},
        // Identity Digital's: answered in flipbit/whois captures, 2026-07-12; "Domain not
        // found." in deaduseful/whois-parser captures, 2024.
        {L("ag"), WhoisServer{L("whois.nic.ag"), L("%1\r\n"), {L("Domain Name")},
                              {L("NOT FOUND"), L("Domain not found.")}, {L("Domain Name: %1")}, {}}},
        // In 2026 it answered "Server can't process your request." for a registered name
        // (flipbit/whois): that reads as "cannot tell". Lists the name on the line after
        // "Domain:".
        {L("as"), WhoisServer{L("whois.nic.as"), L("%1\r\n"), {L("Domain")}, {L("NOT FOUND")},
                              {L("Domain: %1")}, {}}},
        // EURid: "Domain:", "Script:" and "Status: AVAILABLE" for a free name (flipbit/
        // whois capture 2026-07-12); "-1: Still in grace period, wait N seconds" when
        // asked too often (flipbit sample). No registered reply recorded: DNS tells those.
        {L("eu"), WhoisServer{L("whois.eu"), L("%1\r\n"), {L("Domain")}, {L("Domain: %1\nStatus: AVAILABLE")}, {},
                              {L("Still in grace period")}}},
        // nic.at: "% nothing found" for a free name (flipbit sample, 2019; the 2026 run
        // asked only a registered one).
        {L("at"), WhoisServer{L("whois.nic.at"), L("%1\r\n"), {L("domain")}, {L("% nothing found")},
                              {L("domain: %1")}, {}}},
        // SIDN: "<name> is free" (flipbit sample); its two refusals in flipbit samples.
        // SIDN's conditions allow no automated lookups beyond its limits (1 a second, a
        // cap a day), and RDAP answers first. Its day is taken to be that of Arnhem,
        // where it is.
        {L("nl"), WhoisServer{L("whois.domain-registry.nl"), L("%1\r\n"), {L("Domain name")}, {L("%1 is free")},
                              {L("Domain name: %1")}, {L("only 1 request per second allowed")},
                              {L("daily whois-limit exceeded")}, "Europe/Amsterdam"}},
        // Nominet: both lines for a free name (flipbit/whois capture 2026-07-12); its
        // quota reply begins "Error for". IANA's record dropped the host on 2026-08-04;
        // RDAP answers first.
        {L("uk"), WhoisServer{L("whois.nic.uk"), L("%1\r\n"), {L("Domain name")},
                              {L("No match for \"%1\".\nThis domain name has not been registered.")},
                              {L("Domain name: %1")}, {L("Error for \"")}}},
        // Identity Digital's, as .ag: "Domain not found." (flipbit/whois capture
        // 2026-07-12; the older "is available for purchase" no longer comes).
        {L("io"), WhoisServer{L("whois.nic.io"), L("%1\r\n"), {L("Domain Name")},
                              {L("NOT FOUND"), L("Domain not found.")}, {L("Domain Name: %1")}, {}}},
        // Identity Digital's, as .ag: "NOT FOUND" (flipbit sample).
        {L("me"), WhoisServer{L("whois.nic.me"), L("%1\r\n"), {L("Domain Name")},
                              {L("NOT FOUND"), L("Domain not found.")}, {L("Domain Name: %1")}, {}}},
        // SWITCH: the not-found line of a flipbit sample; port 43 refuses many clients
        // with "Requests of this client are not permitted" (rfc1036/whois#117, 2022).
        // No registered reply recorded: RDAP and DNS tell those.
        {L("ch"), WhoisServer{L("whois.nic.ch"), L("%1\r\n"), {L("Domain name")},
                              {L("We do not have an entry in our database matching your query.")}, {},
                              {L("Requests of this client are not permitted")}}},
        // As .ch.
        {L("li"), WhoisServer{L("whois.nic.li"), L("%1\r\n"), {L("Domain name")},
                              {L("We do not have an entry in our database matching your query.")}, {},
                              {L("Requests of this client are not permitted")}}},
    };
    return table;
}

const WhoisServer* find(QStringView tld)
{
    for (const Row& row : rows()) {
        if (row.tld == tld)
            return &row.server;
    }
    return nullptr;
}

} // namespace WhoisTable
