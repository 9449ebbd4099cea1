#include "service/registry/RegistryOperator.h"

using L = QLatin1StringView;
using namespace std::chrono_literals;

const QList<RegistryOperator>& RegistryOperator::all()
{
    // Published figures where there are any, with their sources; elsewhere what users
    // report. Every host not named here starts at the service's own limits (two at a
    // time, five a second) and adapts to how it answers.
    static const QList<RegistryOperator> operators{
        // "1,800 queries per 15 minutes per IPv4 /24 or IPv6 /48", and "a port-43 whois
        // counts against the RDAP query rate, and vice versa" (centralnicregistry.com/
        // ?p=1410; centralnic.com/support/rdap): two a second at most, all together.
        {L("CentralNic"), {L("rdap.centralnic.com"), L("whois.centralnic.com")}, true, 2, 2, 0, 0min},
        // Nominet's acceptable-use policy for its lookups: 5 queries a second and 1,000 in
        // any 24 hours, per user (nominet.uk, domain-lookup-whois/acceptable-use-policy).
        // Its RDAP server answers for 81 TLDs; all of them count as one user's.
        {L("Nominet"), {L("rdap.nominet.uk"), L("whois.nic.uk")}, true, 2, 5, 1000, 0min},
        // EURid: its public WHOIS 15 queries in 60 s (eurid.org/en/become-registrar/
        // lookup-services).
        {L("EURid"), {L("whois.eu")}, false, 1, 0.25, 0, 0min},
        // SIDN: "only 1 request per second allowed", and a daily limit it names when
        // reached, with no figure (flipbit samples).
        {L("SIDN"), {L("whois.domain-registry.nl")}, false, 1, 1, 0, 0min},
        // DENIC varies its public WHOIS limit with load and publishes no figure; heise
        // (2010-06) saw a stop after five queries in a row. Our assumption: one at a
        // time, one a second, at each of its servers.
        {L("DENIC"), {L("rdap.denic.de"), L("whois.denic.de")}, false, 1, 1, 0, 0min},
        // Identity Digital publishes no figure; one client saw a 429 for every request
        // from its server's address however slowly it asked (NetBase). One budget for its
        // 451 TLDs and their WHOIS, and a long pause after a throttle.
        {L("Identity Digital"), {L("rdap.identitydigital.services")}, true, 2, 5, 0, 15min},
    };
    return operators;
}

const RegistryOperator* RegistryOperator::ofHost(QStringView host)
{
    for (const RegistryOperator& candidate : all()) {
        for (const QLatin1StringView name : candidate.hosts) {
            if (host.compare(name, Qt::CaseInsensitive) == 0)
                return &candidate;
        }
    }
    return nullptr;
}
