#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "service/registry/RdapBootstrap.h"
#include "service/registry/RegistryData.h"
#include "service/state/redis/RedisStateBackend.h"
#include "tests/net/UnboundServer.h"
#include "tests/service/FakeRegistries.h"
#include "tests/service/state/redis/RedisServer.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

Q_DECLARE_METATYPE(Answer)

namespace {

// IANA's bootstrap as a test has it: each TLD named to the server at its URL, com,
// net and org (which every bootstrap must name) to a port nobody listens on; plain
// http, as a bootstrap may name it for a server on this machine alone.
QByteArray bootstrapOf(const QList<std::pair<QString, QUrl>>& tlds)
{
    QStringList services{u"[[\"com\",\"net\",\"org\"],[\"http://127.0.0.1:9/\"]]"_s};
    for (const auto& [tld, base] : tlds)
        services.append(u"[[\"%1\"],[\"%2\"]]"_s.arg(tld, base.toString()));
    return u"{\"publication\":\"2027-01-01T00:00:00Z\",\"services\":[%1]}"_s.arg(services.join(u',')).toUtf8();
}

// The registry data with such a bootstrap; every other TLD's servers switched off,
// and every suffix answered for.
RegistryConfig everySuffixAt(const QList<std::pair<QString, QUrl>>& tlds)
{
    RegistryConfig config;
    const Result<RdapBootstrap> bootstrap = RdapBootstrap::read(bootstrapOf(tlds));
    config.data = std::make_shared<const RegistryData>(*RegistryData::build(*bootstrap, u"test"_s));
    QStringList named{u"com"_s, u"net"_s, u"org"_s};
    for (const auto& [tld, base] : tlds)
        named.append(tld);
    for (const TldRecord& tld : config.data->tlds()) {
        if (!named.contains(tld.tld))
            config.rdapOverrides.insert(tld.tld, QUrl());
        config.whoisOverrides.insert(tld.tld, HostPort());
    }
    config.suffixes = SuffixChoice::all(config.data);
    config.limits.lookupTimeout = 10s;
    config.limits.answersForAnotherLookup = 0;
    return config;
}

struct Asked
{
    Answer answer = Answer::Unknown;
    AnswerSource source = AnswerSource::None;
    QString reason;
    bool done = false;
};

Asked ask(Registry& registry, const RegistryConfig& config, const QString& entry)
{
    auto asked = std::make_shared<Asked>();
    registry.askWithSource(DomainName(entry, config.suffixes), oneClient,
                           [asked](Answer answer, AnswerSource source, const QString& reason) {
                               *asked = {answer, source, reason, true};
                           });
    if (!QTest::qWaitFor([&asked] { return asked->done; }, 20000))
        return {};
    return *asked;
}

} // namespace

// Every TLD's names under the same rules as the ten's: a 404 counts only beside its
// canary, a status that is neither 200 nor 404 never frees a name, a TLD without a
// registry service answers only from DNS, and a server shared by several TLDs, or
// known by several names, takes their questions in one budget.
class TestEverySuffix : public QObject
{
    Q_OBJECT

private slots:
    void rdapTellsTheTruth_data();
    void rdapTellsTheTruth();
    void whoisTellsTheTruth_data();
    void whoisTellsTheTruth();
    void noServiceAnswersFromDnsAlone_data();
    void noServiceAnswersFromDnsAlone();
    void oneServerOneBudget_data();
    void oneServerOneBudget();
    void dailyLimitStopsTheDay();
    void refreshedDataServesTheNextQuestion();
    void refreshedDataDropsTheOldServersAnswers();
    void refreshedInstanceSharesAnswersAgain();
};

void TestEverySuffix::rdapTellsTheTruth_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Rdap>("behaviour");
    QTest::addColumn<Rdap>("canary");
    QTest::addColumn<int>("delay");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("reason"); // part of it
    QTest::addColumn<QString>("asked");  // the path the fake was asked, for the name

    QTest::newRow("a TLD of the bootstrap, free") << u"meinname.avelineins"_s << Rdap::NotFound << Rdap::Domain << 0
                                                  << Answer::Free << QString()
                                                  << u"/rdap/domain/meinname.avelineins"_s;
    QTest::newRow("registered") << u"meinname.avelineins"_s << Rdap::Domain << Rdap::Domain << 0 << Answer::Registered
                                << QString() << u"/rdap/domain/meinname.avelineins"_s;
    QTest::newRow("under a second level, at the TLD's server")
        << u"meinname.co.uk"_s << Rdap::NotFound << Rdap::Domain << 0 << Answer::Free << QString()
        << u"/rdap/domain/meinname.co.uk"_s;
    QTest::newRow("slow, 6 s") << u"meinname.avelineins"_s << Rdap::NotFound << Rdap::Domain << 6000 << Answer::Free
                               << QString() << u"/rdap/domain/meinname.avelineins"_s;
    // The .la case: its server answers 404 for a registered name.
    QTest::newRow("404 for its canary")
        << u"meinname.avelineins"_s << Rdap::NotFound << Rdap::NotFound << 0 << Answer::Unknown
        << u"404 zählt nicht, der Server hält den Prüfnamen nic.avelineins für frei"_s
                                        << u"/rdap/domain/meinname.avelineins"_s;
    // The .my case: 200 for every name, made-up ones too. It frees none.
    QTest::newRow("200 for every name") << u"avelin-gibt-es-nicht.avelineins"_s << Rdap::Domain << Rdap::Domain << 0
                                        << Answer::Registered << QString()
                                        << u"/rdap/domain/avelin-gibt-es-nicht.avelineins"_s;
    QTest::newRow("200 for another name") << u"meinname.avelineins"_s << Rdap::OtherDomain << Rdap::Domain << 0
                                          << Answer::Unknown << u"kein Domainobjekt"_s
                                          << u"/rdap/domain/meinname.avelineins"_s;
    // SWITCH's answer for some registered .ch and .li names.
    QTest::newRow("401") << u"meinname.ch"_s << Rdap::Unauthorized << Rdap::Domain << 0 << Answer::Unknown
                         << u"HTTP 401"_s << u"/rdap/domain/meinname.ch"_s;
    QTest::newRow("400") << u"meinname.avelineins"_s << Rdap::BadRequest << Rdap::Domain << 0 << Answer::Unknown
                         << u"HTTP 400"_s << u"/rdap/domain/meinname.avelineins"_s;
    QTest::newRow("429") << u"meinname.avelineins"_s << Rdap::TooManyRequests << Rdap::Domain << 0 << Answer::Unknown
                         << u"HTTP 429"_s << u"/rdap/domain/meinname.avelineins"_s;
    QTest::newRow("500") << u"meinname.avelineins"_s << Rdap::ServerError << Rdap::Domain << 0 << Answer::Unknown
                         << u"HTTP 500"_s << u"/rdap/domain/meinname.avelineins"_s;
    QTest::newRow("broken, HTML 404") << u"meinname.avelineins"_s << Rdap::HtmlNotFound << Rdap::Domain << 0
                                      << Answer::Unknown << u"ohne RDAP-Fehlerobjekt"_s
                                      << u"/rdap/domain/meinname.avelineins"_s;
    QTest::newRow("broken, reset") << u"meinname.avelineins"_s << Rdap::ResetMidBody << Rdap::Domain << 0
                                   << Answer::Unknown << QString() << u"/rdap/domain/meinname.avelineins"_s;
}

void TestEverySuffix::rdapTellsTheTruth()
{
    QFETCH(QString, entry);
    QFETCH(Rdap, behaviour);
    QFETCH(Rdap, canary);
    QFETCH(int, delay);
    QFETCH(Answer, answer);
    QFETCH(QString, reason);
    QFETCH(QString, asked);
    FakeRdapServer rdap;
    rdap.behaviour = behaviour;
    rdap.canaryBehaviour = canary;
    rdap.delay = std::chrono::milliseconds(delay);
    const QString tld = entry.section(u'.', -1);
    RegistryConfig config = everySuffixAt({{tld, rdap.base()}});
    LiveRegistry registry(config);

    const Asked told = ask(registry, config, entry);
    QVERIFY(told.done);
    QCOMPARE(told.answer, answer);
    QVERIFY2(told.reason.contains(reason), qPrintable(told.reason));
    QCOMPARE(rdap.requests().value(0), asked.section(u'/', -1));
    // The canary asked is the TLD's own.
    if (answer == Answer::Free)
        QCOMPARE(rdap.canaryRequests(), QStringList{config.data->find(tld)->canary});
}

void TestEverySuffix::whoisTellsTheTruth_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Answer>("answer");

    // EURid's, as recorded.
    QTest::newRow(".eu, free") << u"meinname.eu"_s << "Domain: %1\nScript: LATIN\n\nStatus: AVAILABLE\n"_ba
                               << Answer::Free;
    QTest::newRow(".eu, grace period") << u"meinname.eu"_s << "-1: Still in grace period, wait 10 seconds\n"_ba
                                       << Answer::Unknown;
    QTest::newRow(".eu, another name") << u"meinname.eu"_s << "Domain: anderer.eu\nStatus: AVAILABLE\n"_ba
                                       << Answer::Unknown;
    // A server never recorded: a registration, never a free name.
    QTest::newRow("never recorded, a record")
        << u"meinname.co"_s << "Domain Name: %1\nRegistrar: Beispiel GmbH\nCreation Date: 2020-01-01\n"_ba
        << Answer::Registered;
    QTest::newRow("never recorded, not found") << u"meinname.co"_s << "DOMAIN NOT FOUND\n"_ba << Answer::Unknown;
    QTest::newRow("never recorded, the name and a status") << u"meinname.co"_s << "Domain: %1\nStatus: free\n"_ba
                                                           << Answer::Unknown;
    QTest::newRow("never recorded, a record beside not found")
        << u"meinname.co"_s << "Domain Name: %1\nRegistrar: x\nNo match for %1: available\n"_ba << Answer::Unknown;
}

void TestEverySuffix::whoisTellsTheTruth()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, reply);
    QFETCH(Answer, answer);
    FakeWhoisServer whois;
    whois.reply = reply;
    RegistryConfig config = everySuffixAt({});
    config.whoisOverrides.insert(entry.section(u'.', -1), whois.address());
    LiveRegistry registry(config);

    const Asked told = ask(registry, config, entry);
    QVERIFY(told.done);
    QCOMPARE(told.answer, answer);
    QCOMPARE(whois.queries().size(), 1);
}

void TestEverySuffix::noServiceAnswersFromDnsAlone_data()
{
    QTest::addColumn<QByteArray>("zones");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<AnswerSource>("source");
    QTest::addColumn<QString>("reason");

    const QByteArray va = "    local-zone: \"va.\" static\n"
                          "    local-data: \"nic.va. IN NS ns1.example.net.\"\n"
                          "    local-data: \"vergeben.va. IN NS ns1.example.net.\"\n";
    QTest::newRow("delegated") << va << u"vergeben.va"_s << Answer::Registered << AnswerSource::Dns << QString();
    QTest::newRow("not delegated") << va << u"frei.va"_s << Answer::Unknown << AnswerSource::None
                                   << u"keine Auskunftsstelle für .va"_s;
    // A DNS that shows every name delegated shows nothing.
    QTest::newRow("a lying DNS") << QByteArray("    local-zone: \"va.\" redirect\n"
                                               "    local-data: \"va. IN NS ns1.example.net.\"\n")
                                 << u"frei.va"_s << Answer::Unknown << AnswerSource::None
                                 << u"keine Auskunftsstelle für .va"_s;
    QTest::newRow("without DNS") << QByteArray() << u"vergeben.va"_s << Answer::Unknown << AnswerSource::None
                                 << u"keine Auskunftsstelle für .va"_s;
}

void TestEverySuffix::noServiceAnswersFromDnsAlone()
{
    QFETCH(QByteArray, zones);
    QFETCH(QString, entry);
    QFETCH(Answer, answer);
    QFETCH(AnswerSource, source);
    QFETCH(QString, reason);
    RegistryConfig config = everySuffixAt({});
    std::unique_ptr<UnboundServer> dns;
    if (!zones.isEmpty()) {
        dns = std::make_unique<UnboundServer>(zones);
        QVERIFY(dns->isRunning());
        config.dns = DnsSetting{false, dns->address()};
        config.dnsLimits.timeout = 500ms;
    }
    QCOMPARE(RegistryRoutes(config).of(u"va"_s).kind(!config.dns.off), QLatin1StringView(dns ? "dns" : "none"));
    LiveRegistry registry(config);

    const Asked told = ask(registry, config, entry);
    QVERIFY(told.done);
    QCOMPARE(told.answer, answer);
    QCOMPARE(told.source, source);
    QCOMPARE(told.reason, reason);
}

void TestEverySuffix::oneServerOneBudget_data()
{
    QTest::addColumn<QStringList>("bases"); // each TLD's server, %1 the fake's port

    QTest::newRow("three TLDs on one host")
        << QStringList{u"http://127.0.0.1:%1/rdap/"_s, u"http://127.0.0.1:%1/rdap/"_s, u"http://127.0.0.1:%1/rdap/"_s};
    QTest::newRow("one host under two names")
        << QStringList{u"http://127.0.0.1:%1/rdap/"_s, u"http://localhost:%1/rdap/"_s, u"http://localhost:%1/rdap/"_s};
}

// A strict registry answers 429 to a second request in flight: questions under three
// TLDs at once, which one server answers, must come to it one at a time.
void TestEverySuffix::oneServerOneBudget()
{
    QFETCH(QStringList, bases);
    FakeRdapServer rdap;
    rdap.behaviour = Rdap::NotFound;
    rdap.delay = 100ms;
    rdap.strictInFlight = 1;
    rdap.canaryAtOnce = false;
    const quint16 port = quint16(rdap.base().port());
    QList<std::pair<QString, QUrl>> tlds;
    for (qsizetype i = 0; i < bases.size(); ++i)
        tlds.append({u"avelin%1"_s.arg(i), QUrl(bases[i].arg(port))});
    RegistryConfig config = everySuffixAt(tlds);
    config.limits.lookupsInFlightPerHost = 1;
    config.limits.startsPerWindow = 100;
    LiveRegistry registry(config);

    Answers answers;
    for (const auto& [tld, base] : std::as_const(tlds)) {
        for (const QString& name : names(tld, 3))
            registry.ask(DomainName(name, config.suffixes), oneClient, answers.collect());
    }
    QTRY_COMPARE_WITH_TIMEOUT(answers.list.size(), 9, 20000);
    QCOMPARE(answers.count(Answer::Free), 9);
    QCOMPARE(rdap.refusedRequests(), QStringList());
    QCOMPARE(rdap.mostInFlight(), 1);
}

// SIDN names its daily limit when it is reached: its WHOIS is left alone for the rest
// of the day, and every question meanwhile says why.
void TestEverySuffix::dailyLimitStopsTheDay()
{
    FakeWhoisServer whois;
    whois.reply = "%1: daily whois-limit exceeded for client 127.0.0.1\n";
    RegistryConfig config = everySuffixAt({});
    config.whoisOverrides.insert(u"nl"_s, whois.address());
    LiveRegistry registry(config);

    const Asked first = ask(registry, config, u"eins.nl"_s);
    QCOMPARE(first.answer, Answer::Unknown);
    QVERIFY2(first.reason.contains(u"Tageslimit"_s), qPrintable(first.reason));
    const Asked second = ask(registry, config, u"zwei.nl"_s);
    QCOMPARE(second.answer, Answer::Unknown);
    QVERIFY2(second.reason.contains(u"nimmt heute keine Abfragen mehr an"_s), qPrintable(second.reason));
    QCOMPARE(whois.queries().size(), 1);
}

// A refreshed bootstrap that moves a TLD: the next question goes to the new server,
// whose 404s count only once its own canary has passed.
void TestEverySuffix::refreshedDataServesTheNextQuestion()
{
    FakeRdapServer before;
    before.behaviour = Rdap::NotFound;
    FakeRdapServer after;
    after.behaviour = Rdap::NotFound;
    RegistryConfig config = everySuffixAt({{u"avelineins"_s, before.base()}});
    LiveRegistry registry(config);
    QCOMPARE(ask(registry, config, u"eins.avelineins"_s).answer, Answer::Free);

    registry.useRegistryData(everySuffixAt({{u"avelineins"_s, after.base()}}).data);
    QCOMPARE(ask(registry, config, u"zwei.avelineins"_s).answer, Answer::Free);
    QCOMPARE(before.requests(), QStringList{u"eins.avelineins"_s});
    QCOMPARE(after.requests(), QStringList{u"zwei.avelineins"_s});
    QCOMPARE(after.canaryRequests(), QStringList{u"nic.avelineins"_s});
}

// What the server a TLD has left said (here a 404 for a name its new server holds) is
// not taken for the new server's word; a TLD that stays where it was keeps its answers.
void TestEverySuffix::refreshedDataDropsTheOldServersAnswers()
{
    FakeRdapServer before;
    before.behaviour = Rdap::NotFound;
    FakeRdapServer after;
    after.behaviour = Rdap::Domain;
    FakeRdapServer staying;
    staying.behaviour = Rdap::NotFound;
    RegistryConfig config = everySuffixAt({{u"avelineins"_s, before.base()}, {u"avelinzwei"_s, staying.base()}});
    LiveRegistry registry(config);
    QCOMPARE(ask(registry, config, u"name.avelineins"_s).answer, Answer::Free);
    QCOMPARE(ask(registry, config, u"name.avelinzwei"_s).answer, Answer::Free);

    registry.useRegistryData(
        everySuffixAt({{u"avelineins"_s, after.base()}, {u"avelinzwei"_s, staying.base()}}).data);
    const Asked moved = ask(registry, config, u"name.avelineins"_s);
    QCOMPARE(moved.answer, Answer::Registered);
    QCOMPARE(moved.source, AnswerSource::Rdap);
    QCOMPARE(ask(registry, config, u"name.avelinzwei"_s).source, AnswerSource::Cache);
    QCOMPARE(before.requests(), QStringList{u"name.avelineins"_s});
    QCOMPARE(after.requests(), QStringList{u"name.avelineins"_s});
    QCOMPARE(staying.requests(), QStringList{u"name.avelinzwei"_s});
}

// Two instances sharing Redis: one refreshed to the data the other started with asks
// the same servers, and they share their answers again.
void TestEverySuffix::refreshedInstanceSharesAnswersAgain()
{
    RedisServer redis;
    FakeRdapServer before;
    before.behaviour = Rdap::NotFound;
    FakeRdapServer after;
    after.behaviour = Rdap::NotFound;
    const auto shared = [&redis] {
        auto state = std::make_shared<RedisStateBackend>(redis.address(), 2, "schluessel-der-instanzen");
        state->connection().open();
        return state;
    };
    RegistryConfig running = everySuffixAt({{u"avelineins"_s, before.base()}});
    running.state = shared();
    RegistryConfig started = everySuffixAt({{u"avelineins"_s, after.base()}});
    started.state = shared();
    QTRY_VERIFY(static_cast<RedisStateBackend&>(*running.state).connection().isUp()
                && static_cast<RedisStateBackend&>(*started.state).connection().isUp());
    LiveRegistry runningRegistry(running);
    LiveRegistry startedRegistry(started);
    // Said by the old server: the instance that asks the new one asks it itself.
    QCOMPARE(ask(runningRegistry, running, u"alt.avelineins"_s).answer, Answer::Free);
    QCOMPARE(ask(startedRegistry, started, u"alt.avelineins"_s).source, AnswerSource::Rdap);

    runningRegistry.useRegistryData(started.data);
    QCOMPARE(ask(runningRegistry, running, u"neu.avelineins"_s).answer, Answer::Free);
    QCOMPARE(ask(startedRegistry, started, u"neu.avelineins"_s).source, AnswerSource::Cache);
    const QStringList asked{u"alt.avelineins"_s, u"neu.avelineins"_s};
    QCOMPARE(after.requests(), asked);
    QCOMPARE(before.requests(), QStringList{u"alt.avelineins"_s});
}

QTEST_GUILESS_MAIN(TestEverySuffix)
#include "tst_everysuffix.moc"
