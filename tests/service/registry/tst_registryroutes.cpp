/*
 * Checks which RDAP and WHOIS servers a suffix ends up with once overrides are applied, and how
 * two sets of routes compare. Each data row holds a suffix, two override texts and the two servers
 * expected, flattened to one line each. The test turns the overrides into a RegistryConfig, builds
 * RegistryRoutes from it and compares the summaries as text. The other tests build whole route
 * sets from different configs and compare them by fingerprint and by the suffixes that moved.
 */
#include "core/AddressRule.h"
#include "service/registry/RegistryConfig.h"
#include "service/registry/RegistryRoutes.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One server of a route in one line: "host | name | in flight/starts", and its
// budget where that is not the host's own, its daily cap where it has one.
QString summary(const RegistryRoute::Server& server)
{
    if (!server.exists())
        return u"-"_s;
    // Starts per window may be a fraction: .eu's prints as 1/0.25, while whole figures such as 2/5
    // show no decimals.
    QString line = u"%1 | %2 | %3/%4"_s.arg(server.host, server.name)
                       .arg(server.ceiling.inFlight)
                       .arg(server.ceiling.startsPerWindow);
    // Shown only where it differs from the host: .de's line ends at 1/1, while .info and .io both
    // add "Identity Digital", one budget for two suffixes.
    if (server.budget != server.host)
        line += u" | "_s + server.budget;
    if (server.dailyCap > 0)
        line += u" | %1 a day"_s.arg(server.dailyCap);
    return line;
}

} // namespace

class TestRegistryRoutes : public QObject
{
    Q_OBJECT

private slots:
    void routeIsWorkedOut_data();
    void routeIsWorkedOut();
    void fingerprintFollowsServers();
    void movedTldsAreKnown();
};

void TestRegistryRoutes::routeIsWorkedOut_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("rdapOverride"); // "-": none; empty: switched off
    // Marked as above: "-" leaves the config alone, an empty text still inserts an entry.
    QTest::addColumn<QString>("whoisOverride");
    QTest::addColumn<QString>("rdap");
    QTest::addColumn<QString>("whois");

    QTest::newRow("registry's own, its own figures")
        << u"de"_s << u"-"_s << u"-"_s << u"rdap.denic.de:443 | https://rdap.denic.de/ | 1/1"_s
        << u"whois.denic.de:43 | whois.denic.de:43 | 1/1"_s;
    QTest::newRow("one host for two suffixes")
        << u"net"_s << u"-"_s << u"-"_s
        << u"rdap.verisign.com:443 | https://rdap.verisign.com/net/v1/ | 2/5"_s
        << u"whois.verisign-grs.com:43 | whois.verisign-grs.com:43 | 2/5"_s;
    // .de's own 1/1 does not carry over to servers put in its place; with no budget in the line,
    // each counts under its new host.
    QTest::newRow("servers named instead get the service's limits")
        << u"de"_s << u"http://127.0.0.1:8443/rdap/"_s << u"127.0.0.1:4343"_s
        << u"127.0.0.1:8443 | http://127.0.0.1:8443/rdap/ | 2/5"_s << u"127.0.0.1:4343 | 127.0.0.1:4343 | 2/5"_s;
    QTest::newRow("switched off") << u"com"_s << QString() << QString() << u"-"_s << u"-"_s;
    // The WHOIS override is given, yet none is expected: an override can replace a WHOIS server
    // but not bring one in.
    QTest::newRow("no WHOIS where the registry has none")
        << u"info"_s << u"-"_s << u"127.0.0.1:4343"_s
        << u"rdap.identitydigital.services:443 | https://rdap.identitydigital.services/rdap/ | 2/5 | Identity Digital"_s
        << u"-"_s;
    QTest::newRow("no TLD") << u"avelinxyz"_s << u"-"_s << u"-"_s << u"-"_s << u"-"_s;
    QTest::newRow("a new gTLD, its operator's figures")
        << u"xyz"_s << u"-"_s << u"-"_s << u"rdap.centralnic.com:443 | https://rdap.centralnic.com/xyz/ | 2/2 | CentralNic"_s
        << u"-"_s;
    QTest::newRow("an unlisted RDAP server on a shared host")
        << u"io"_s << u"-"_s << u"-"_s
        << u"rdap.identitydigital.services:443 | https://rdap.identitydigital.services/rdap/ | 2/5 | Identity Digital"_s
        << u"whois.nic.io:43 | whois.nic.io:43 | 2/5 | Identity Digital"_s;
    QTest::newRow("RDAP and WHOIS counted together, with a daily cap")
        << u"uk"_s << u"-"_s << u"-"_s << u"rdap.nominet.uk:443 | https://rdap.nominet.uk/uk/ | 2/5 | Nominet | 1000 a day"_s
        << u"whois.nic.uk:43 | whois.nic.uk:43 | 2/5 | Nominet | 1000 a day"_s;
    QTest::newRow("WHOIS alone, published figures") << u"eu"_s << u"-"_s << u"-"_s << u"-"_s
                                                    << u"whois.eu:43 | whois.eu:43 | 1/0.25"_s;
    QTest::newRow("a lying RDAP server left out: WHOIS, never recorded")
        << u"co"_s << u"-"_s << u"-"_s << u"-"_s << u"whois.registry.co:43 | whois.registry.co:43 | 2/5"_s;
    QTest::newRow("no service at all") << u"va"_s << u"-"_s << u"-"_s << u"-"_s << u"-"_s;
    QTest::newRow("nobody's names") << u"arpa"_s << u"-"_s << u"-"_s << u"-"_s << u"-"_s;
}

void TestRegistryRoutes::routeIsWorkedOut()
{
    QFETCH(QString, suffix);
    QFETCH(QString, rdapOverride);
    QFETCH(QString, whoisOverride);
    QFETCH(QString, rdap);
    QFETCH(QString, whois);

    RegistryConfig config;
    // The insert must be skipped for "-", since an entry with an empty URL means switched off, not
    // unchanged.
    if (rdapOverride != u"-")
        config.rdapOverrides.insert(suffix, QUrl(rdapOverride));
    // Text that the rule cannot read becomes a default HostPort instead of failing the row here.
    if (whoisOverride != u"-")
        config.whoisOverrides.insert(suffix, AddressRule{AddressRule::Hosts::AnyHost, 43}.read(whoisOverride).value_or(HostPort()));
    const RegistryRoutes routes(config);
    const RegistryRoute& route = routes.of(suffix);
    QCOMPARE(summary(route.rdap), rdap);
    QCOMPARE(summary(route.whois), whois);
    // A route has a way to read WHOIS replies exactly when it has a WHOIS server: neither for
    // .info, both for .eu.
    QCOMPARE(route.whoisReading != nullptr, route.whois.exists());
}

void TestRegistryRoutes::fingerprintFollowsServers()
{
    const RegistryConfig asShipped;
    RegistryConfig other;
    other.rdapOverrides.insert(u"de"_s, QUrl(u"http://127.0.0.1:8443/rdap/"_s));
    // Equal configs built apart must agree, so that the fingerprint stands for the servers and not
    // for the object; one override for .de is enough to change it.
    QCOMPARE(RegistryRoutes(asShipped).fingerprint(), RegistryRoutes(RegistryConfig()).fingerprint());
    QVERIFY(RegistryRoutes(asShipped).fingerprint() != RegistryRoutes(other).fingerprint());
    QCOMPARE(RegistryRoutes(asShipped).fingerprint().size(), 16);
}

// A refresh, as options stand for it here: .de's RDAP and .com's WHOIS elsewhere,
// .org's switched off; every other TLD as it was.
void TestRegistryRoutes::movedTldsAreKnown()
{
    // Braces, because parentheses around RegistryConfig() would declare a function.
    const RegistryRoutes before{RegistryConfig()};
    RegistryConfig other;
    other.rdapOverrides.insert(u"de"_s, QUrl(u"http://127.0.0.1:8443/rdap/"_s));
    other.whoisOverrides.insert(u"com"_s, HostPort{u"127.0.0.1"_s, 4343});
    // An empty URL counts as a move too: .org loses its server rather than getting another.
    other.rdapOverrides.insert(u"org"_s, QUrl());
    const RegistryRoutes after(other);
    // Called on the newer routes, with the older ones as argument.
    QCOMPARE(after.movedSince(before), (QSet<QString>{u"de"_s, u"com"_s, u"org"_s}));
    QCOMPARE(before.movedSince(RegistryRoutes(RegistryConfig())), QSet<QString>());
}

// No application object is made, so nothing tested here may depend on an event loop.
QTEST_APPLESS_MAIN(TestRegistryRoutes)
#include "tst_registryroutes.moc"
