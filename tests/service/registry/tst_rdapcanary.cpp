#include "service/CheckServer.h"
#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "contract/Suffixes.h"
#include "service/registry/RegistryData.h"
#include "tests/service/FakeRegistries.h"
#include "tests/service/ServiceClient.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

class TestRdapCanary : public QObject
{
    Q_OBJECT

private slots:
    void canaryDecidesOnNotFound_data();
    void canaryDecidesOnNotFound();
    void serverWithoutNamesFreesNone();
    void canaryIsAskedAgain_data();
    void canaryIsAskedAgain();
    void canaryNotFoundFailsItAtOnce();
    void oneCanaryForManyNames();
    void canaryGoesBesideTheFirstCheck_data();
    void canaryGoesBesideTheFirstCheck();
};

// The RDAP server answers 404 for the name; its canary decides what that is worth.
void TestRdapCanary::canaryDecidesOnNotFound_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Rdap>("canary");
    QTest::addColumn<Whois>("whois");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("page");

    const QString free = QStringLiteral("free.htm");
    const QString registered = QStringLiteral("registered.htm");
    const QString unknown = QStringLiteral("unbekannt.htm");
    const QByteArray noMatch("No match for \"%1\".\r\n");
    // The server knows a name that exists, so its 404 for beispiel.info is taken to mean free.
    QTest::newRow("canary known") << "info" << Rdap::Domain << Whois::Absent << QByteArray() << free;
    QTest::newRow("canary free") << "info" << Rdap::NotFound << Whois::Absent << QByteArray() << unknown;
    // A proper domain object is not enough; it must be the canary's own, or a server that sends
    // the same object for everything would pass.
    QTest::newRow("canary another name's object") << "info" << Rdap::OtherDomain << Whois::Absent
                                                  << QByteArray() << unknown;
    QTest::newRow("canary HTML") << "info" << Rdap::NotRdap << Whois::Absent << QByteArray() << unknown;
    QTest::newRow("canary 500") << "info" << Rdap::ServerError << Whois::Absent << QByteArray() << unknown;
    QTest::newRow("canary timeout") << "info" << Rdap::Silent << Whois::Absent << QByteArray() << unknown;
    QTest::newRow("canary cut short") << "info" << Rdap::ShortBody << Whois::Absent << QByteArray() << unknown;
    // The 404 is dropped, but this suffix has a WHOIS server, whose "No match" makes the name free
    // after all.
    QTest::newRow("canary free, WHOIS free") << "com" << Rdap::NotFound << Whois::Reply << noMatch << free;
    // The row that shows the harm: had the 404 been believed, a registered name would be offered
    // as free.
    QTest::newRow("canary free, WHOIS registered")
        << "com" << Rdap::NotFound << Whois::Reply << QByteArray("Domain Name: %1\r\n") << registered;
}

void TestRdapCanary::canaryDecidesOnNotFound()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, canary);
    QFETCH(Whois, whois);
    QFETCH(QByteArray, reply);
    QFETCH(QString, page);
    Rig rig;
    rig.use(suffix, Rdap::NotFound, whois, reply);
    rig.rdap.canaryBehaviour = canary;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ServiceClient client(server.serverPort());

    QCOMPARE(client.pageFor(QStringLiteral("beispiel.") + suffix), page);
    QCOMPARE(rig.rdap.canaryRequests(), QStringList{RegistryData::shipped()->find(suffix)->canary});
}

// A server that answers 404 for everything, standing in for every registry's own.
void TestRdapCanary::serverWithoutNamesFreesNone()
{
    Rig rig;
    rig.rdap.behaviour = Rdap::NotFound;
    rig.rdap.canaryBehaviour = Rdap::NotFound;
    // One host for all of them: let it take every lookup, so that each gets its 404.
    rig.config.limits.lookupTimeout = 5s;
    rig.config.limits.lookupsInFlightPerHost = 10;
    rig.config.limits.startsPerWindow = 100;
    for (const QString& suffix : Suffixes::all())
        rig.config.rdapOverrides.insert(suffix, rig.rdap.base());
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& suffix : Suffixes::all()) {
        for (const QString& name : names(suffix, 3))
            registry.ask(DomainName(name), oneClient, answers.collect());
    }
    QTRY_COMPARE(answers.list.size(), 3 * Suffixes::all().size());
    QCOMPARE(answers.count(Answer::Unknown), answers.list.size());
    QCOMPARE(rig.rdap.requests().size(), answers.list.size());
}

// Two names a while apart, the server's canary answering first as "first", then
// as "then": whether the second 404 asks the canary again, and what it is worth.
void TestRdapCanary::canaryIsAskedAgain_data()
{
    QTest::addColumn<Rdap>("first");
    // How long a canary result is kept. With 0 ms it has run out by the second 404, so no row has
    // to wait for time to pass.
    QTest::addColumn<std::chrono::milliseconds>("vouchTime");
    QTest::addColumn<Rdap>("then");
    QTest::addColumn<Answer>("second");
    QTest::addColumn<int>("canaryAsked");

    const std::chrono::milliseconds minute = 1min;
    // The 404 for eins.info asks the canary, which passes. By the time of zwei.info it would fail,
    // but the pass is still within its minute: Free, with one canary request in all.
    QTest::newRow("passed, vouching") << Rdap::Domain << minute << Rdap::NotFound << Answer::Free << 1;
    // As above, but the pass has run out. The second 404 asks again, the canary now fails, and
    // zwei.info is Unknown after two requests.
    QTest::newRow("passed, its time over, fails now") << Rdap::Domain << 0ms << Rdap::NotFound << Answer::Unknown
                                                      << 2;
    QTest::newRow("passed, its time over") << Rdap::Domain << 0ms << Rdap::Domain << Answer::Free << 2;
    // A failure is kept as long as a pass: the server has recovered, but it is not asked again
    // within the minute, so its 404 still counts for nothing.
    QTest::newRow("free, kept") << Rdap::NotFound << minute << Rdap::Domain << Answer::Unknown << 1;
    QTest::newRow("free, its time over") << Rdap::NotFound << 0ms << Rdap::Domain << Answer::Free << 2;
    // At most one canary request a minute, whatever became of the last one.
    QTest::newRow("no answer, not asked again within its time")
        << Rdap::ServerError << minute << Rdap::Domain << Answer::Unknown << 1;
    QTest::newRow("no answer, its time over") << Rdap::ServerError << 0ms << Rdap::Domain << Answer::Free << 2;
}

void TestRdapCanary::canaryIsAskedAgain()
{
    QFETCH(Rdap, first);
    QFETCH(std::chrono::milliseconds, vouchTime);
    QFETCH(Rdap, then);
    QFETCH(Answer, second);
    QFETCH(int, canaryAsked);
    Rig rig;
    rig.use(QStringLiteral("info"), Rdap::NotFound, Whois::Absent);
    rig.config.limits.canaryTime = vouchTime;
    rig.rdap.canaryBehaviour = first;
    LiveRegistry registry(rig.config);
    Answers answers;
    registry.ask(DomainName(u"eins.info"), oneClient, answers.collect());
    // The first lookup, canary included, must be over before the fake changes its behaviour, or
    // the first canary could already answer as "then".
    QTRY_COMPARE(answers.list.size(), 1);
    rig.rdap.canaryBehaviour = then;
    registry.ask(DomainName(u"zwei.info"), oneClient, answers.collect());
    QTRY_COMPARE(answers.list.size(), 2);
    // Only the second answer is compared; the first one just brings the canary's result into the
    // state the row needs.
    QCOMPARE(answers.list.last(), second);
    QCOMPARE(rig.rdap.canaryRequests().size(), canaryAsked);
}

// The server, trusted a moment ago, answers 404 for the canary itself: that 404 is
// no evidence, and neither are the next ones, though the canary passed within its time.
void TestRdapCanary::canaryNotFoundFailsItAtOnce()
{
    Rig rig;
    rig.use(QStringLiteral("info"), Rdap::NotFound, Whois::Absent);
    // canaryTime is left as the Rig has it. The pass gained by eins.info must still hold when the
    // later names are asked, or the test would show a mere expiry.
    LiveRegistry registry(rig.config);
    Answers answers;
    registry.ask(DomainName(u"eins.info"), oneClient, answers.collect());
    QTRY_COMPARE(answers.list, QList{Answer::Free});
    rig.rdap.canaryBehaviour = Rdap::NotFound;
    // nic.info is the canary of this suffix, asked for here as an ordinary name. Its 404
    // contradicts the pass on record.
    registry.ask(DomainName(u"nic.info"), oneClient, answers.collect());
    QTRY_COMPARE(answers.list.size(), 2);
    registry.ask(DomainName(u"zwei.info"), oneClient, answers.collect());
    QTRY_COMPARE(answers.list.size(), 3);
    QCOMPARE(answers.list, (QList{Answer::Free, Answer::Unknown, Answer::Unknown}));
    // The first request vouched for eins.info; the second is the check for nic.info itself, which
    // the fake lists by its name. zwei.info adds none, because the failure is now on record and is
    // used as it stands.
    QCOMPARE(rig.rdap.canaryRequests(), (QStringList{u"nic.info"_s, u"nic.info"_s}));
}

// Two names of one suffix get their 404s while no canary result is on record yet. Both must wait
// for a single canary request and then both be answered from it.
void TestRdapCanary::oneCanaryForManyNames()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    // Without holding, the first 404 could have its canary settled before the second lookup is
    // answered, and the second would merely use the kept result.
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 2))
        registry.ask(DomainName(name), oneClient, answers.collect());
    // Both lookups have to be out before the release, so that their 404s arrive together.
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    rig.rdap.release();
    QTRY_COMPARE(answers.list, (QList{Answer::Free, Answer::Free}));
    QCOMPARE(rig.rdap.canaryRequests(), QStringList{QStringLiteral("verisign.com")});
}

// One client's long list of free names at a host that takes one lookup at a time: the
// canary waits for the lookup under way, not behind the list, and the first answer
// comes while most of the list is still waiting. The program's own checks come from
// no address, as avelin-check and the window's own service ask.
void TestRdapCanary::canaryGoesBesideTheFirstCheck_data()
{
    QTest::addColumn<QHostAddress>("asker");
    QTest::newRow("the program's own checks") << QHostAddress();
    QTest::newRow("a peer's") << oneClient;
}

void TestRdapCanary::canaryGoesBesideTheFirstCheck()
{
    QFETCH(QHostAddress, asker);
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    rig.config.limits.lookupsInFlightPerHost = 1;
    rig.config.limits.startsPerWindow = 100;
    rig.rdap.delay = 50ms;
    rig.rdap.strictInFlight = 1;
    rig.rdap.canaryAtOnce = false;
    LiveRegistry registry(rig.config);
    Answers answers;
    const QStringList asked = names(QStringLiteral("com"), 20);
    for (const QString& name : asked)
        registry.ask(DomainName(name), asker, answers.collect());
    QTRY_COMPARE(answers.list.size(), 1);
    QCOMPARE(answers.list, QList{Answer::Free});
    QVERIFY2(rig.rdap.requests().size() < 5, qPrintable(rig.rdap.requests().join(u' ')));
    QCOMPARE(rig.rdap.canaryPositions(), QList<qsizetype>{1});
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(Answer::Free), asked.size(), 10000);
    QCOMPARE(rig.rdap.refusedRequests(), QStringList());
}

QTEST_GUILESS_MAIN(TestRdapCanary)
#include "tst_rdapcanary.moc"
