/*
 * Sends lookups through LiveRegistry or RegistryClient to fake registries and checks when, in what
 * order and how often the host is really asked. Each test first settles the Rig's limits and the
 * fakes' behaviour, then builds the registry from that configuration, since the limit under test
 * must be the one that holds lookups back. Answers come in through callbacks, while the fake's own
 * records show what reached it. Fakes and lookups share this thread's event loop, so they advance
 * only while a test waits.
 */
#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "service/registry/RegistryClient.h"
#include "service/registry/RegistryRoutes.h"
#include "service/state/redis/RedisStateBackend.h"
#include "tests/service/FakeRegistries.h"
#include "tests/service/state/redis/RedisServer.h"

#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

// Answer is a column type in the data table of throttledHostIsLeftAlone().
Q_DECLARE_METATYPE(Answer)

class TestGatedLookups : public QObject
{
    Q_OBJECT

private slots:
    void hostGetsTwoLookupsAtATime();
    void hostStartsAtOneLookupAtATime();
    void slowedHostIsTold_data();
    void slowedHostIsTold();
    void hostGetsFewLookupsPerWindow();
    void throttledHostIsLeftAlone_data();
    void throttledHostIsLeftAlone();
    void clientsTakeTurns_data();
    void clientsTakeTurns();
    void timeoutRunsFromTheStart();
    void checkPushedPastItsWaitEndsUnasked();
    void dailyCapHoldsForAllInstances();
};

// The fake holds what it gets, so a lookup keeps its place until release(). Each release answers
// two and lets two more through: 2, 4, then 6 requests.
void TestGatedLookups::hostGetsTwoLookupsAtATime()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    // The Rig's 250 ms could end the held lookups before they are released.
    rig.config.limits.lookupTimeout = 10s;
    // Far more starts than the six lookups need, so that only the limit on lookups at a time can
    // hold them back.
    rig.config.limits.startsPerWindow = 100;
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 6))
        registry.ask(DomainName(name), oneClient, answers.collect());
    for (const int asked : {2, 4, 6}) {
        QTRY_COMPARE(rig.rdap.requests().size(), asked);
        QTRY_COMPARE(rig.rdap.inFlight(), 2);
        rig.rdap.release();
    }
    QTRY_COMPARE(answers.count(Answer::Free), 6);
    // The fake's peak over the whole run, which also shows a third lookup that was there too
    // briefly for the waits above to notice.
    QCOMPARE(rig.rdap.mostInFlight(), 2);
}

// One at a time until three answers in a row came in good time, then two.
void TestGatedLookups::hostStartsAtOneLookupAtATime()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    rig.config.limits.startsPerWindow = 100;
    // Replaces the Rig's 0, with which a host is at its limits from the start.
    rig.config.limits.answersForAnotherLookup = 3;
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 6))
        registry.ask(DomainName(name), oneClient, answers.collect());
    for (int answered = 0; answered < 3; ++answered) {
        QTRY_COMPARE(rig.rdap.requests().size(), answered + 1);
        // As this is a peak, it also rules out a second lookup at any earlier moment.
        QCOMPARE(rig.rdap.mostInFlight(), 1);
        rig.rdap.release();
    }
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    // Off before the release: three lookups are answered and two are held, so the sixth comes only
    // after this release and would otherwise be held with nobody to let it go.
    rig.rdap.hold = false;
    rig.rdap.release();
    QTRY_COMPARE(answers.count(Answer::Registered), 6);
}

// The host at two at a time and five a second: what it does slows it, and the
// service says so.
void TestGatedLookups::slowedHostIsTold_data()
{
    QTest::addColumn<Rdap>("behaviour");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("byHost");

    // Half of the five starts a second is 2.5, written "2,5" in the German notice. The slow answer
    // further down lowers only the lookups at a time and leaves the rate at 5.
    QTest::newRow("429") << Rdap::TooManyRequests << 0
                         << u"sie bremst (429 oder Hinweis auf zu viele Abfragen): höchstens 1 Abfrage zugleich "
                            "und 2,5 je Sekunde."_s
                         << true;
    QTest::newRow("refused connection") << Rdap::Absent << 0
                                        << u"sie lehnt Verbindungen ab: höchstens 1 Abfrage zugleich und 2,5 je "
                                           "Sekunde."_s
                                        << true;
    // 300 ms is beyond the 100 ms the test sets as slowAnswer. The host did not turn anything
    // away, hence false for byHost.
    QTest::newRow("slow answer") << Rdap::Domain << 300
                                 << u"sie antwortet langsam: höchstens 1 Abfrage zugleich und 5 je Sekunde."_s
                                 << false;
}

// Asks RegistryClient directly, as hostSlowed is its signal. One lookup is enough to slow the
// host, and the notice must name it by address and port.
void TestGatedLookups::slowedHostIsTold()
{
    QFETCH(Rdap, behaviour);
    QFETCH(int, delay);
    QFETCH(QString, notice);
    QFETCH(bool, byHost);
    Rig rig;
    // Longer than the 300 ms delay, which would be a timeout, not a slow answer, under the Rig's
    // 250 ms.
    rig.config.limits.lookupTimeout = 5s;
    rig.config.limits.slowAnswer = 100ms;
    rig.rdap.retryAfter = "0";
    rig.rdap.delay = std::chrono::milliseconds(delay);
    rig.useRdap(QStringLiteral("com"), behaviour);
    QString host = u"127.0.0.1:%1"_s.arg(rig.rdap.base().port());
    // For Absent, useRdap() has set no server. The port comes from a listener that is gone at the
    // end of this block, so the connection is refused when the lookup runs. The override has to be
    // in the configuration before the routes and the client are built from it.
    if (behaviour == Rdap::Absent) {
        // A port nobody listens on any more.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        host = u"127.0.0.1:%1"_s.arg(closed.serverPort());
        rig.config.rdapOverrides.insert(QStringLiteral("com"), QUrl(u"http://%1/rdap/"_s.arg(host)));
    }
    const RegistryRoutes routes(rig.config);
    RegistryClient client(rig.config);
    QSignalSpy slowed(&client, &RegistryClient::hostSlowed);
    Answers answers;
    client.ask(RegistryClient::Protocol::Rdap, routes.of(u"com"_s), u"beispiel.com"_s, oneClient, LookupPriority::Check,
               [collect = answers.collect()](Answer answer, const QString&, const RegistrationDetails&) {
                   collect(answer);
               });
    QTRY_COMPARE(answers.list.size(), 1);
    // Checked without waiting: the signal must have come by the time the answer is there, and
    // once, not again for the same event.
    QCOMPARE(slowed.size(), 1);
    QCOMPARE(slowed[0][0].toString(), host);
    QCOMPARE(slowed[0][1].toString(), host + u" wird langsamer gefragt, "_s + notice);
    QCOMPARE(slowed[0][2].toBool(), byHost);
}

// With a window far longer than the test, the lookups beyond its starts wait for
// it to move on: they are not sent meanwhile. Registered names, since a 404 would
// need one more start, for the canary.
void TestGatedLookups::hostGetsFewLookupsPerWindow()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::Domain, Whois::Absent);
    // Room for all four at a time, so that only the two starts per window can hold any back.
    rig.config.limits.lookupsInFlightPerHost = 10;
    rig.config.limits.startsPerWindow = 2;
    rig.config.limits.startWindow = 1h;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 4))
        registry.ask(DomainName(name), oneClient, answers.collect());
    QTRY_COMPARE(answers.list, QList<Answer>(2, Answer::Registered));
    // Gives a lookup that slipped through time to reach the fake. The two beyond the window must
    // be neither sent nor answered by then.
    QTest::qWait(500);
    QCOMPARE(answers.list.size(), 2);
    QCOMPARE(rig.rdap.requests().size(), 2);
}

// The last two columns count requests for two names asked one after the other. After a 429 with an
// hour's pause the first name goes to RDAP and then WHOIS, the second to WHOIS alone: 1 and 2.
void TestGatedLookups::throttledHostIsLeftAlone_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("rdapAsked");
    QTest::addColumn<int>("whoisAsked");

    const QByteArray noMatch("No match for \"%1\".");
    // An HTTP date has English day and month names, which the C locale gives whatever the system's
    // language is.
    const QByteArray inAnHour = QLocale::c()
                                    .toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                                              QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                                    .toLatin1();
    // The other host, WHOIS, answers in the meantime.
    QTest::newRow("429, Retry-After in seconds") << "com" << Rdap::TooManyRequests << QByteArray("3600")
                                                 << noMatch << Answer::Free << 1 << 2;
    QTest::newRow("429, Retry-After as a date") << "com" << Rdap::TooManyRequests << inAnHour << noMatch
                                                << Answer::Free << 1 << 2;
    // No pause is asked for, so the second name goes to RDAP again: 2 instead of 1.
    QTest::newRow("429, Retry-After 0") << "com" << Rdap::TooManyRequests << QByteArray("0") << noMatch
                                        << Answer::Free << 2 << 2;
    // Far beyond the longest pause, which it is cut down to: not overflowed into none.
    QTest::newRow("429, Retry-After 9.3e15 seconds")
        << "com" << Rdap::TooManyRequests << QByteArray("9300000000000000") << noMatch << Answer::Free << 1 << 2;
    // Twenty digits are too many for a 64-bit integer already as seconds. The 9.3e15 above still
    // fits and goes past the limit of about 9.22e18 only when turned into milliseconds, 9.3e18.
    QTest::newRow("429, Retry-After of more digits than a number holds")
        << "com" << Rdap::TooManyRequests << QByteArray("99999999999999999999") << noMatch << Answer::Free << 1
        << 2;
    // With RDAP absent there is no other host to turn to: the first name is asked and throttled,
    // the second is not sent, and both end as Unknown.
    QTest::newRow("WHOIS throttle text") << "org" << Rdap::Absent << QByteArray()
                                         << QByteArray("WHOIS LIMIT EXCEEDED") << Answer::Unknown << 0
                                         << 1;
}

void TestGatedLookups::throttledHostIsLeftAlone()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, rdap);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QByteArray, reply);
    QFETCH(Answer, answer);
    QFETCH(int, rdapAsked);
    QFETCH(int, whoisAsked);
    Rig rig;
    rig.use(suffix, rdap, Whois::Reply, reply);
    rig.rdap.retryAfter = retryAfter;
    LiveRegistry registry(rig.config);
    Answers answers;
    const QStringList asked = names(suffix, 2);
    // The second name is asked only once the first is answered, so the throttle is already known
    // by then. Asked together, both could have been sent before it.
    for (qsizetype i = 0; i < asked.size(); ++i) {
        registry.ask(DomainName(asked[i]), oneClient, answers.collect());
        QTRY_COMPARE(answers.list.size(), i + 1);
    }
    QCOMPARE(answers.list, (QList{answer, answer}));
    QCOMPARE(rig.rdap.requests().size(), rdapAsked);
    QCOMPARE(rig.whois.queries().size(), whoisAsked);
}

// "2:b0" is client 127.0.0.2 asking for b0.com; the host takes one lookup at a time.
void TestGatedLookups::clientsTakeTurns_data()
{
    QTest::addColumn<QStringList>("asks");
    QTest::addColumn<QStringList>("order");

    // A client alone is served in the order it asked.
    QTest::newRow("one client") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s} << QStringList{u"a0"_s, u"a1"_s, u"a2"_s};
    // a0 starts at once, as the host is free. When it ends, client 1 has had its turn, so b0
    // passes a1, a2 and a3 although it came last.
    QTest::newRow("a second client goes next") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s, u"1:a3"_s, u"2:b0"_s}
                                               << QStringList{u"a0"_s, u"b0"_s, u"a1"_s, u"a2"_s, u"a3"_s};
    // After a0 the turn goes to b0 and c0, then back to a1 and b1. Client 3 has nothing left by
    // then, so a2 follows.
    QTest::newRow("three clients in turn") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s, u"2:b0"_s, u"2:b1"_s, u"3:c0"_s}
                                           << QStringList{u"a0"_s, u"b0"_s, u"c0"_s, u"a1"_s, u"b1"_s, u"a2"_s};
    QTest::newRow("a client back after its turns") << QStringList{u"1:a0"_s, u"2:b0"_s, u"1:a1"_s, u"2:b1"_s, u"1:a2"_s}
                                                   << QStringList{u"a0"_s, u"b0"_s, u"a1"_s, u"b1"_s, u"a2"_s};
}

// With one lookup at a time, the order in which requests reach the fake is the order in which the
// gate lets them go.
void TestGatedLookups::clientsTakeTurns()
{
    QFETCH(QStringList, asks);
    QFETCH(QStringList, order);
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    rig.config.limits.lookupsInFlightPerHost = 1;
    rig.config.limits.startsPerWindow = 100;
    // Keeps the first lookup at the host while the others queue up, so that the gate has all of
    // them to choose from when the place becomes free.
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& ask : asks) {
        const QStringList parts = ask.split(u':');
        registry.ask(DomainName(parts[1] + QStringLiteral(".com")), client(parts[0].toInt()), answers.collect());
    }
    for (qsizetype asked = 1; asked <= order.size(); ++asked) {
        // The next request must have arrived before the release, or there would be nothing to
        // answer and the lookup after it would stay held.
        QTRY_COMPARE(rig.rdap.requests().size(), asked);
        rig.rdap.release();
    }
    QTRY_COMPARE(answers.count(Answer::Free), order.size());
    QStringList expected;
    for (const QString& name : order)
        expected.append(name + QStringLiteral(".com"));
    // The canary that a 404 calls for is recorded apart, so the list has only the names asked for.
    QCOMPARE(rig.rdap.requests(), expected);
}

// One at a time, each answered after 600 ms, and a timeout of one second: the second
// check waits for the first and still has its whole second at the registry.
void TestGatedLookups::timeoutRunsFromTheStart()
{
    Rig rig;
    // The three run from 0 to 600, 600 to 1200 and 1200 to 1800 ms. Were the second's timeout
    // counted from when it was asked, it would end at 1000 ms, before its answer at 1200.
    rig.answerOneAtATime(600ms);
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 3))
        registry.ask(DomainName(name), oneClient, answers.collect());
    QTRY_COMPARE_WITH_TIMEOUT(answers.list, QList<Answer>(3, Answer::Registered), 5000);
}

// One at a time, 300 ms an answer, a timeout of one second: the greedy client's second
// check may wait two seconds, for the one running and its own. The twelve clients who
// come meanwhile each go first, as their turn; it would wait 3.9 s, and ends unasked.
void TestGatedLookups::checkPushedPastItsWaitEndsUnasked()
{
    Rig rig;
    rig.answerOneAtATime(300ms);
    LiveRegistry registry(rig.config);
    Answers greedy;
    Answers others;
    registry.ask(DomainName(u"greedy0.com"), client(1), greedy.collect());
    registry.ask(DomainName(u"greedy1.com"), client(1), greedy.collect());
    // Clients 2 to 13, one name each, so each of the twelve has a turn due before client 1 gets
    // its second.
    for (int other = 2; other < 14; ++other)
        registry.ask(DomainName(QStringLiteral("other%1.com").arg(other)), client(other), others.collect());
    // The first greedy check is answered after 300 ms; the second follows as Unknown when its two
    // seconds of waiting are over.
    QTRY_COMPARE_WITH_TIMEOUT(greedy.list, (QList{Answer::Registered, Answer::Unknown}), 5000);
    // Thirteen lookups of 300 ms take about 3.9 s, and the wait leaves room beyond that.
    QTRY_COMPARE_WITH_TIMEOUT(others.list, QList<Answer>(12, Answer::Registered), 8000);
    // Unknown could also come from a lookup that was sent and timed out; the fake's record shows
    // that this one never went out.
    QVERIFY(!rig.rdap.requests().contains(u"greedy1.com"_s));
}

// Three instances sharing one Redis ask a strict registry whose operator allows six
// lookups a day: six in all, without a 429, the others "cannot tell" with the reason;
// an instance started later, as after a restart, asks nothing more.
void TestGatedLookups::dailyCapHoldsForAllInstances()
{
    // Declared first and so destroyed last, after the clients and backends that are connected to
    // it.
    RedisServer redis;
    Rig rig;
    rig.useRdap(u"com"_s, Rdap::Domain);
    // One lookup at a time and one a second for all instances together: were each to keep these
    // limits just for itself, the three would soon overrun them and the fake would answer 429.
    rig.rdap.strictInFlight = 1;
    rig.rdap.strictPerSecond = 1;
    rig.rdap.delay = 100ms;
    rig.config.limits.lookupTimeout = 10s;
    rig.config.limits.lookupsInFlightPerHost = 1;
    rig.config.limits.startsPerWindow = 1;
    // The cap and the name it is counted under are set on this copy of the route, which is handed
    // to each ask(). The name also opens the reason a refused lookup gets.
    RegistryRoute route = RegistryRoutes(rig.config).of(u"com"_s);
    route.rdap.dailyCap = 6;
    route.rdap.budget = u"Betreiber"_s;

    constexpr int instances = 3;
    std::vector<std::shared_ptr<RedisStateBackend>> states;
    std::vector<std::unique_ptr<RegistryClient>> clients;
    // Gives each instance a backend, a connection and a client of its own, so that Redis is what
    // they have in common. It waits until the connection is up, before the client is made and
    // asked.
    const auto start = [&] {
        auto state = std::make_shared<RedisStateBackend>(redis.address(), instances, QByteArray());
        state->connection().open();
        QTRY_VERIFY(state->connection().isUp());
        RegistryConfig config = rig.config;
        config.state = state;
        states.push_back(state);
        clients.push_back(std::make_unique<RegistryClient>(config));
    };
    for (int i = 0; i < instances; ++i)
        start();
    QStringList reasons;
    // Takes the number of the first name, so that the instances ask for different ones: 0 to 3, 4
    // to 7 and 8 to 11, and 12 for the late one. Anything but a registered name is kept as its
    // reason.
    const auto askEach = [&](RegistryClient& client, int count, int first) {
        for (int i = first; i < first + count; ++i)
            client.ask(RegistryClient::Protocol::Rdap, route, u"name%1.com"_s.arg(i), oneClient, LookupPriority::Check,
                       [&reasons](Answer answer, const QString& reason, const RegistrationDetails&) {
                           reasons.append(answer == Answer::Registered ? u"registered"_s : reason);
                       });
    };
    for (int i = 0; i < instances; ++i)
        askEach(*clients[size_t(i)], 4, 4 * i);
    // Six starts at one a second take at least five seconds, too long for the default wait of
    // QTRY_COMPARE.
    QTRY_COMPARE_WITH_TIMEOUT(reasons.size(), 12, 20000);
    QCOMPARE(reasons.count(u"registered"_s), 6);
    for (const QString& reason : std::as_const(reasons)) {
        if (reason != u"registered")
            QVERIFY2(reason.contains(u"Betreiber erlaubt 6 Abfragen in 24 Stunden, die sind gestellt"_s),
                     qPrintable(reason));
    }
    QCOMPARE(rig.rdap.requests().size(), 6);
    // The fake lists here what it turned away for its strict limits. Empty, it shows that the
    // instances also kept to one lookup at a time and one a second between them.
    QCOMPARE(rig.rdap.refusedRequests(), QStringList());

    // A fourth instance, with a new client that has counted nothing itself: it can know of the six
    // lookups only through Redis.
    start();
    askEach(*clients.back(), 1, 12);
    QTRY_COMPARE(reasons.size(), 13);
    QVERIFY2(reasons.last().contains(u"die sind gestellt"_s), qPrintable(reasons.last()));
    // Still six: the thirteenth lookup was refused without reaching the registry.
    QCOMPARE(rig.rdap.requests().size(), 6);
}

// Sockets and timers need the event loop of a QCoreApplication, which this main provides without a
// display.
QTEST_GUILESS_MAIN(TestGatedLookups)
#include "tst_gatedlookups.moc"
