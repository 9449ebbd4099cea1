#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "tests/service/FakeRegistries.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

Q_DECLARE_METATYPE(Answer)

class TestGatedLookups : public QObject
{
    Q_OBJECT

private slots:
    void hostGetsTwoLookupsAtATime();
    void hostGetsFewLookupsPerWindow();
    void throttledHostIsLeftAlone_data();
    void throttledHostIsLeftAlone();
    void clientsTakeTurns_data();
    void clientsTakeTurns();
    void checkThatCannotBeAskedInTimeAnswersAtOnce();
};

void TestGatedLookups::hostGetsTwoLookupsAtATime()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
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
    QCOMPARE(rig.rdap.mostInFlight(), 2);
}

// With a window far longer than the test, the lookups beyond its starts wait
// until their deadline ends them: they are never sent. Registered names, since a
// 404 would need one more start, for the canary.
void TestGatedLookups::hostGetsFewLookupsPerWindow()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupsInFlightPerHost = 10;
    rig.config.limits.startsPerWindow = 2;
    rig.config.limits.startWindow = 1h;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 4))
        registry.ask(DomainName(name), oneClient, answers.collect());
    QTRY_COMPARE(answers.list.size(), 4);
    QCOMPARE(answers.count(Answer::Registered), 2);
    QCOMPARE(answers.count(Answer::Unknown), 2);
    QCOMPARE(rig.rdap.requests().size(), 2);
}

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
    const QByteArray inAnHour = QLocale::c()
                                    .toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                                              QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                                    .toLatin1();
    // The other host, WHOIS, answers in the meantime.
    QTest::newRow("429, Retry-After in seconds") << "com" << Rdap::TooManyRequests << QByteArray("3600")
                                                 << noMatch << Answer::Free << 1 << 2;
    QTest::newRow("429, Retry-After as a date") << "com" << Rdap::TooManyRequests << inAnHour << noMatch
                                                << Answer::Free << 1 << 2;
    QTest::newRow("429, Retry-After 0") << "com" << Rdap::TooManyRequests << QByteArray("0") << noMatch
                                        << Answer::Free << 2 << 2;
    // Far beyond the longest pause, which it is cut down to: not overflowed into none.
    QTest::newRow("429, Retry-After 9.3e15 seconds")
        << "com" << Rdap::TooManyRequests << QByteArray("9300000000000000") << noMatch << Answer::Free << 1 << 2;
    QTest::newRow("429, Retry-After of more digits than a number holds")
        << "com" << Rdap::TooManyRequests << QByteArray("99999999999999999999") << noMatch << Answer::Free << 1
        << 2;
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

    QTest::newRow("one client") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s} << QStringList{u"a0"_s, u"a1"_s, u"a2"_s};
    QTest::newRow("a second client goes next") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s, u"1:a3"_s, u"2:b0"_s}
                                               << QStringList{u"a0"_s, u"b0"_s, u"a1"_s, u"a2"_s, u"a3"_s};
    QTest::newRow("three clients in turn") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s, u"2:b0"_s, u"2:b1"_s, u"3:c0"_s}
                                           << QStringList{u"a0"_s, u"b0"_s, u"c0"_s, u"a1"_s, u"b1"_s, u"a2"_s};
    QTest::newRow("a client back after its turns") << QStringList{u"1:a0"_s, u"2:b0"_s, u"1:a1"_s, u"2:b1"_s, u"1:a2"_s}
                                                   << QStringList{u"a0"_s, u"b0"_s, u"a1"_s, u"b1"_s, u"a2"_s};
}

void TestGatedLookups::clientsTakeTurns()
{
    QFETCH(QStringList, asks);
    QFETCH(QStringList, order);
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    rig.config.limits.lookupsInFlightPerHost = 1;
    rig.config.limits.startsPerWindow = 100;
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& ask : asks) {
        const QStringList parts = ask.split(u':');
        registry.ask(DomainName(parts[1] + QStringLiteral(".com")), client(parts[0].toInt()), answers.collect());
    }
    for (qsizetype asked = 1; asked <= order.size(); ++asked) {
        QTRY_COMPARE(rig.rdap.requests().size(), asked);
        rig.rdap.release();
    }
    QTRY_COMPARE(answers.count(Answer::Free), order.size());
    QStringList expected;
    for (const QString& name : order)
        expected.append(name + QStringLiteral(".com"));
    QCOMPARE(rig.rdap.requests(), expected);
}

// One lookup a second and a deadline of ten: a client's eleventh waiting lookup, or
// its sixth while another client waits too, could not be asked in time.
void TestGatedLookups::checkThatCannotBeAskedInTimeAnswersAtOnce()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    rig.config.limits.lookupsInFlightPerHost = 1;
    rig.config.limits.startsPerWindow = 1;
    rig.config.limits.startWindow = 1s;
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers greedy;
    Answers other;
    // One asked at once, ten waiting, and one that would wait for nothing.
    for (const QString& name : names(QStringLiteral("com"), 12))
        registry.ask(DomainName(name), client(1), greedy.collect());
    QCOMPARE(greedy.list, QList{Answer::Unknown});
    registry.ask(DomainName(u"other0.com"), client(2), other.collect());
    registry.ask(DomainName(u"other1.com"), client(2), other.collect());
    registry.ask(DomainName(u"name12.com"), client(1), greedy.collect());
    QCOMPARE(other.list, QList<Answer>());
    QCOMPARE(greedy.list, (QList{Answer::Unknown, Answer::Unknown}));
    // And the other client's first is the next one asked.
    QTRY_COMPARE(rig.rdap.inFlight(), 1);
    rig.rdap.release();
    QTRY_COMPARE(rig.rdap.requests().size(), 2);
    QCOMPARE(rig.rdap.requests().last(), QStringLiteral("other0.com"));
}

QTEST_GUILESS_MAIN(TestGatedLookups)
#include "tst_gatedlookups.moc"
