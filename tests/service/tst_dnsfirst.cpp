#include "service/CheckServer.h"
#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "tests/net/ScriptedDnsServer.h"
#include "tests/service/NoRegistry.h"
#include "tests/net/UnboundServer.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/RawHttpConnection.h"

#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(AnswerSource)

namespace {

const QHostAddress oneClient(QHostAddress::LocalHost);

// de with the registry's own name and two more delegated, one of them for a second
// only, and a name under it whose questions fail; ws a wildcard zone, every name
// under it delegated.
const QByteArray zones = "    local-zone: \"de.\" static\n"
                         "    local-data: \"denic.de. IN NS ns1.example.net.\"\n"
                         "    local-data: \"vergeben.de. 3600 IN NS ns1.example.net.\"\n"
                         "    local-data: \"kurz.de. 1 IN NS ns1.example.net.\"\n"
                         "    local-zone: \"ws.\" redirect\n"
                         "    local-data: \"ws. IN NS ns1.example.net.\"\n";

enum class Dns { Unbound, Silent, Off };

// What a registry answered, and from where.
struct Told
{
    std::function<void(Answer, AnswerSource, const QString&)> collect()
    {
        return [this](Answer a, AnswerSource s, const QString&) {
            answer = a;
            source = s;
            ++count;
        };
    }

    Answer answer = Answer::Unknown;
    AnswerSource source = AnswerSource::None;
    int count = 0;
};

// Asks and waits for the answer; count stays 0 when none came in ten seconds.
Told answerOf(LiveRegistry& registry, const QString& name)
{
    Told told;
    registry.askWithSource(DomainName(name), oneClient, told.collect());
    if (!QTest::qWaitFor([&told] { return told.count > 0; }, 10000))
        qWarning().noquote() << name << "got no answer in ten seconds";
    return told;
}

// A resolver for .de whose delegations are sound, the registry's own name and the
// "vergeben" names delegated, until it turns wildcard: every name delegated.
struct TurningResolver
{
    TurningResolver()
    {
        server.script = [this](const QByteArray& name) {
            const bool delegated = wildcard || name == "denic.de" || name.startsWith("vergeben");
            return delegated ? ScriptedDnsServer::Reply::Referral : ScriptedDnsServer::Reply::NxDomain;
        };
    }

    ScriptedDnsServer server;
    bool wildcard = false;
};

} // namespace

// The registries behind DNS: one fake RDAP server for de and ws, no WHOIS, and DNS
// from an unbound of the test's own, from a server that never answers, or none.
class TestDnsFirst : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dnsDecidesFirst_data();
    void dnsDecidesFirst();
    void registryAnswerWaitsForDnsOnlySoLong();
    void delegationIsKeptForItsTtl();
    void lookAheadAsksTheRegistryOnlyAboutUndelegatedNames();
    void redirectNamesDnsAsSource();
    void registeredAnswerDoesNotWaitForDns();
    void answeredChecksWithdrawTheirQuestions();
    void deadResolverIsLeftAlone();
    void canaryFailureDropsWhatDnsAloneSaid();

private:
    RegistryConfig config(Dns dns) const;
    // With a resolver of the test's own.
    RegistryConfig config(const HostPort& resolver) const;

    std::unique_ptr<UnboundServer> m_unbound;
    // Takes questions and never answers them.
    QUdpSocket m_silent;
    FakeRdapServer m_rdap;
};

void TestDnsFirst::initTestCase()
{
    m_unbound = std::make_unique<UnboundServer>(zones, QByteArrayList{"kaputt.de"});
    QVERIFY(m_unbound->isRunning());
    QVERIFY(m_silent.bind(QHostAddress::LocalHost, 0));
}

RegistryConfig TestDnsFirst::config(Dns dns) const
{
    RegistryConfig config;
    askNoRegistry(config);
    config.rdapOverrides.insert(u"de"_s, m_rdap.base());
    config.rdapOverrides.insert(u"ws"_s, m_rdap.base());
    config.limits.lookupTimeout = 2s;
    config.dnsLimits.timeout = 200ms;
    config.dnsLimits.tries = 1;
    config.dnsHeadStart = 50ms;
    if (dns == Dns::Unbound)
        config.dns = DnsSetting{false, m_unbound->address()};
    else if (dns == Dns::Silent)
        config.dns = DnsSetting{false, HostPort{u"127.0.0.1"_s, m_silent.localPort()}};
    return config;
}

RegistryConfig TestDnsFirst::config(const HostPort& resolver) const
{
    RegistryConfig settings = config(Dns::Off);
    settings.dns = DnsSetting{false, resolver};
    return settings;
}

void TestDnsFirst::dnsDecidesFirst_data()
{
    QTest::addColumn<Dns>("dns");
    QTest::addColumn<int>("headStart"); // ms; -1: the configuration's
    QTest::addColumn<QString>("name");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<AnswerSource>("source");
    QTest::addColumn<int>("rdapAsked"); // -1: not counted
    QTest::addColumn<int>("overruled");

    QTest::newRow("delegated") << Dns::Unbound << -1 << "vergeben.de" << Rdap::NotFound << Answer::Registered
                               << AnswerSource::Dns << 0 << 0;
    QTest::newRow("not delegated") << Dns::Unbound << -1 << "frei.de" << Rdap::NotFound << Answer::Free
                                   << AnswerSource::Rdap << 1 << 0;
    QTest::newRow("not delegated, registered") << Dns::Unbound << -1 << "ohne-ns.de" << Rdap::Domain
                                               << Answer::Registered << AnswerSource::Rdap << 1 << 0;
    QTest::newRow("SERVFAIL") << Dns::Unbound << -1 << "kaputt.de" << Rdap::NotFound << Answer::Free
                              << AnswerSource::Rdap << 1 << 0;
    // The registry is asked after the head start, and its answer waits for DNS to give up.
    QTest::newRow("timeout") << Dns::Silent << -1 << "vergeben.de" << Rdap::NotFound << Answer::Free
                             << AnswerSource::Rdap << 1 << 0;
    QTest::newRow("timeout, registry cannot tell") << Dns::Silent << -1 << "vergeben.de" << Rdap::ServerError
                                                   << Answer::Unknown << AnswerSource::Rdap << 1 << 0;
    // Every name delegated: the canary fails, and the registry decides alone.
    QTest::newRow("wildcard suffix") << Dns::Unbound << -1 << "frei.ws" << Rdap::NotFound << Answer::Free
                                     << AnswerSource::Rdap << 1 << 0;
    // Asked at once beside DNS, as when DNS answers after its head start: the
    // registry's 404 for a delegated name is a lie.
    QTest::newRow("lying 404 for a delegated name") << Dns::Unbound << 0 << "vergeben.de" << Rdap::NotFound
                                                    << Answer::Registered << AnswerSource::Dns << 1 << 1;
    QTest::newRow("registry cannot tell, delegated") << Dns::Unbound << 0 << "vergeben.de" << Rdap::ServerError
                                                     << Answer::Registered << AnswerSource::Dns << 1 << 0;
    QTest::newRow("registry agrees, delegated") << Dns::Unbound << 0 << "vergeben.de" << Rdap::Domain
                                                << Answer::Registered << AnswerSource::Rdap << 1 << 0;
    QTest::newRow("not delegated, asked at once") << Dns::Unbound << 0 << "frei.de" << Rdap::NotFound
                                                  << Answer::Free << AnswerSource::Rdap << 1 << 0;
    // Registries that are slow, strict or broken cost a delegated name nothing.
    QTest::newRow("slow registry, delegated") << Dns::Unbound << -1 << "vergeben.de" << Rdap::Silent
                                              << Answer::Registered << AnswerSource::Dns << 0 << 0;
    QTest::newRow("slow registry, not delegated") << Dns::Unbound << -1 << "frei.de" << Rdap::Silent
                                                  << Answer::Unknown << AnswerSource::Rdap << 1 << 0;
    QTest::newRow("429, delegated, asked at once") << Dns::Unbound << 0 << "vergeben.de" << Rdap::TooManyRequests
                                                   << Answer::Registered << AnswerSource::Dns << 1 << 0;
    QTest::newRow("429, not delegated") << Dns::Unbound << -1 << "frei.de" << Rdap::TooManyRequests
                                        << Answer::Unknown << AnswerSource::Rdap << 1 << 0;
    QTest::newRow("HTML page, not delegated") << Dns::Unbound << -1 << "frei.de" << Rdap::NotRdap
                                              << Answer::Unknown << AnswerSource::Rdap << 1 << 0;
    // A request may go again when its connection was dropped: not counted.
    QTest::newRow("reset, delegated, asked at once") << Dns::Unbound << 0 << "vergeben.de" << Rdap::Drop
                                                     << Answer::Registered << AnswerSource::Dns << -1 << 0;
    QTest::newRow("DNS off") << Dns::Off << -1 << "vergeben.de" << Rdap::NotFound << Answer::Free
                             << AnswerSource::Rdap << 1 << 0;
}

void TestDnsFirst::dnsDecidesFirst()
{
    QFETCH(Dns, dns);
    QFETCH(int, headStart);
    QFETCH(QString, name);
    QFETCH(Rdap, rdap);
    QFETCH(Answer, answer);
    QFETCH(AnswerSource, source);
    QFETCH(int, rdapAsked);
    QFETCH(int, overruled);
    m_rdap.behaviour = rdap;
    const qsizetype askedBefore = m_rdap.requests().size();
    RegistryConfig settings = config(dns);
    if (headStart >= 0)
        settings.dnsHeadStart = std::chrono::milliseconds(headStart);
    LiveRegistry registry(settings);

    Told told;
    registry.askWithSource(DomainName(name), oneClient, told.collect());
    QTRY_COMPARE(told.count, 1);
    QCOMPARE(told.answer, answer);
    QCOMPARE(told.source, source);
    if (rdapAsked >= 0)
        QCOMPARE(m_rdap.requests().size() - askedBefore, rdapAsked);
    QCOMPARE(registry.dnsEvidence().overruled(), overruled);
}

// A resolver that never answers costs a registry's answer DNS's first try, not all
// of c-ares' retries (1 s, then 2 s and 4 s more).
void TestDnsFirst::registryAnswerWaitsForDnsOnlySoLong()
{
    m_rdap.behaviour = Rdap::NotFound;
    RegistryConfig settings = config(Dns::Silent);
    settings.dnsLimits.timeout = 1s;
    settings.dnsLimits.tries = 3;
    LiveRegistry registry(settings);
    Told told;
    registry.askWithSource(DomainName(u"frei.de"_s), oneClient, told.collect());
    QTRY_COMPARE_WITH_TIMEOUT(told.count, 1, 4000);
    QCOMPARE(told.answer, Answer::Free);
    QCOMPARE(told.source, AnswerSource::Rdap);
}

// Kept like a registry's answer, but only as long as the record says.
void TestDnsFirst::delegationIsKeptForItsTtl()
{
    m_rdap.behaviour = Rdap::NotFound;
    LiveRegistry registry(config(Dns::Unbound));
    // The source of the answer, which is to be "registered".
    const auto ask = [&registry](const QString& name) {
        Told told;
        registry.askWithSource(DomainName(name), oneClient, told.collect());
        const bool answered = QTest::qWaitFor([&told] { return told.count == 1; });
        return answered && told.answer == Answer::Registered ? told.source : AnswerSource::None;
    };
    QCOMPARE(ask(u"vergeben.de"_s), AnswerSource::Dns);
    QCOMPARE(ask(u"vergeben.de"_s), AnswerSource::Cache);
    QCOMPARE(ask(u"kurz.de"_s), AnswerSource::Dns);
    QCOMPARE(ask(u"kurz.de"_s), AnswerSource::Cache);
    QTest::qWait(1100);
    QCOMPARE(ask(u"kurz.de"_s), AnswerSource::Dns);
    QCOMPARE(ask(u"vergeben.de"_s), AnswerSource::Cache);
}

// A wildcard list spends the registry's budget only on names that may be free.
void TestDnsFirst::lookAheadAsksTheRegistryOnlyAboutUndelegatedNames()
{
    m_rdap.behaviour = Rdap::NotFound;
    const qsizetype askedBefore = m_rdap.requests().size();
    LiveRegistry registry(config(Dns::Unbound));
    registry.lookAhead({u"vergeben.de"_s, u"frei.de"_s, u"kurz.de"_s, u"auch-frei.de"_s, u"denic.de"_s});
    QTRY_COMPARE(m_rdap.requests().size() - askedBefore, 2);
    QCOMPARE(m_rdap.requests().sliced(askedBefore), (QStringList{u"frei.de"_s, u"auch-frei.de"_s}));
    Told told;
    registry.askWithSource(DomainName(u"kurz.de"_s), oneClient, told.collect());
    QTRY_COMPARE(told.count, 1);
    QCOMPARE(told.answer, Answer::Registered);
    QCOMPARE(told.source, AnswerSource::Cache);
}

void TestDnsFirst::redirectNamesDnsAsSource()
{
    CheckServer server(config(Dns::Unbound));
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(server.serverPort());
    connection.send(RawHttpConnection::check("vergeben.de"));
    const std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->headers.value("x-avelin-source"), QByteArray("dns"));
    QCOMPARE(response->page(), u"registered.htm"_s);
}

// DNS can only make an answer "registered": one that is needs nothing of it.
void TestDnsFirst::registeredAnswerDoesNotWaitForDns()
{
    m_rdap.behaviour = Rdap::Domain;
    RegistryConfig settings = config(Dns::Silent);
    settings.dnsLimits.timeout = 20s;
    settings.dnsHeadStart = 0ms;
    LiveRegistry registry(settings);
    Told told;
    registry.askWithSource(DomainName(u"vergeben-auch.de"_s), oneClient, told.collect());
    QTRY_COMPARE(told.count, 1);
    QCOMPARE(told.answer, Answer::Registered);
    QCOMPARE(told.source, AnswerSource::Rdap);
}

// A resolver that holds its replies, one question at a time: the questions of checks
// the registry has answered meanwhile are never asked.
void TestDnsFirst::answeredChecksWithdrawTheirQuestions()
{
    m_rdap.behaviour = Rdap::Domain;
    ScriptedDnsServer dns;
    dns.hold = true;
    RegistryConfig settings = config(dns.address());
    settings.dnsLimits.maxInFlight = 1;
    settings.dnsLimits.timeout = 10s;
    settings.dnsHeadStart = 0ms;
    LiveRegistry registry(settings);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(answerOf(registry, u"name%1.de"_s.arg(i)).source, AnswerSource::Rdap);
    QCOMPARE(dns.asked, QByteArrayList{"name0.de"});

    dns.release();
    m_rdap.behaviour = Rdap::Silent;
    Told last;
    registry.askWithSource(DomainName(u"letzte.de"_s), oneClient, last.collect());
    QTRY_VERIFY(dns.asked.contains("letzte.de"));
    QCOMPARE(dns.asked, (QByteArrayList{"name0.de", "letzte.de"}));
}

// A resolver that never answers rests after three first tries in a row without a
// reply: new names go to the registry at once, none to DNS, until one tries it again
// after the canary's time; once it answers, DNS is asked as before.
void TestDnsFirst::deadResolverIsLeftAlone()
{
    m_rdap.behaviour = Rdap::Domain;
    ScriptedDnsServer dns;
    dns.reply = ScriptedDnsServer::Reply::None;
    RegistryConfig settings = config(dns.address());
    settings.dnsLimits.timeout = 100ms;
    settings.limits.canaryTime = 500ms;
    LiveRegistry registry(settings);
    const auto dnsUp = [&settings](int up) {
        return settings.metrics->text(0).contains("\navelin_dns_up " + QByteArray::number(up) + '\n');
    };
    QVERIFY(dnsUp(1));
    std::vector<Told> first(3);
    for (int i = 0; i < 3; ++i)
        registry.askWithSource(DomainName(u"erst%1.de"_s.arg(i)), oneClient, first[i].collect());
    QTRY_VERIFY(dnsUp(0));

    // Resting: asked of nobody but the registry, which answers at once.
    const qsizetype askedBefore = dns.asked.size();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(answerOf(registry, u"ruhe%1.de"_s.arg(i)).source, AnswerSource::Rdap);
    QVERIFY(std::none_of(dns.asked.cbegin() + askedBefore, dns.asked.cend(),
                         [](const QByteArray& name) { return name.startsWith("ruhe"); }));

    // After the rest one name tries it; it answers now, and DNS is asked again.
    dns.reply = ScriptedDnsServer::Reply::NxDomain;
    int tried = 0;
    QTRY_VERIFY_WITH_TIMEOUT((answerOf(registry, u"danach%1.de"_s.arg(tried++)), dnsUp(1)), 5000);
    QVERIFY(dns.asked.contains("danach" + QByteArray::number(tried - 1) + ".de"));
    QCOMPARE(answerOf(registry, u"wieder.de"_s).source, AnswerSource::Rdap);
    QVERIFY(dns.asked.contains("wieder.de"));
}

// A resolver that turns wildcard while the canary's last pass still counts shows
// every name delegated; once the next canary fails, none of what DNS alone said
// since the pass is kept, and the failure is counted.
void TestDnsFirst::canaryFailureDropsWhatDnsAloneSaid()
{
    m_rdap.behaviour = Rdap::NotFound;
    TurningResolver dns;
    RegistryConfig settings = config(dns.server.address());
    settings.limits.canaryTime = 300ms;
    LiveRegistry registry(settings);
    QCOMPARE(answerOf(registry, u"vergeben.de"_s).source, AnswerSource::Dns);

    dns.wildcard = true;
    QStringList lied{u"vergeben.de"_s};
    Told told;
    while (lied.size() < 1000) {
        told = answerOf(registry, u"frei%1.de"_s.arg(lied.size()));
        if (told.source != AnswerSource::Dns)
            break;
        lied.append(u"frei%1.de"_s.arg(lied.size()));
    }
    QCOMPARE(told.answer, Answer::Free);
    QCOMPARE(told.source, AnswerSource::Rdap);
    for (const QString& name : lied) {
        const Told again = answerOf(registry, name);
        QCOMPARE(again.source, AnswerSource::Rdap);
        QCOMPARE(again.answer, Answer::Free);
    }
    const QByteArray metrics = settings.metrics->text(0);
    // Every canary that fails counts; only the first found answers to drop.
    QVERIFY2(QRegularExpression(u"\\navelin_dns_canary_failures_total\\{suffix=\"de\"\\} [1-9]"_s)
                 .match(QString::fromUtf8(metrics))
                 .hasMatch(),
             metrics.constData());
    QVERIFY2(metrics.contains("\navelin_dns_answers_dropped_total " + QByteArray::number(lied.size()) + '\n'),
             metrics.constData());
}

QTEST_GUILESS_MAIN(TestDnsFirst)
#include "tst_dnsfirst.moc"
