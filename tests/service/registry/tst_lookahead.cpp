#include "contract/Suffixes.h"
#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "tests/service/NoRegistry.h"
#include "tests/service/FakeRdapServer.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Answer)

namespace {

// Every suffix without a server unless a test sends it to a fake; one lookup at a
// time at each host, so that a fake sees the lookups in the order they start.
RegistryConfig fakeRegistries(const QList<std::pair<QString, const FakeRdapServer*>>& servers)
{
    RegistryConfig config;
    askNoRegistry(config);
    for (const auto& [suffix, server] : servers)
        config.rdapOverrides.insert(suffix, server->base());
    config.limits.lookupsInFlightPerHost = 1;
    config.limits.startsPerWindow = 100;
    return config;
}

RegistryConfig allAt(const FakeRdapServer& server)
{
    QList<std::pair<QString, const FakeRdapServer*>> servers;
    for (const QString& suffix : Suffixes::all())
        servers.append({suffix, &server});
    return fakeRegistries(servers);
}

struct Answers
{
    std::function<void(Answer)> collect()
    {
        return [this](Answer answer) { list.append(answer); };
    }

    QList<Answer> list;
};

QHostAddress client(int number)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(number));
}

} // namespace

class TestLookAhead : public QObject
{
    Q_OBJECT

private slots:
    void namesAreAskedInTheRunsOrder_data();
    void namesAreAskedInTheRunsOrder();
    void checkTakesOverTheLookAheadsLookup_data();
    void checkTakesOverTheLookAheadsLookup();
    void throttledHostIsLeftToTheRun();
    void checkStartsBesideTheLookAhead();
};

// Each row's last name is valid: with one lookup at a time, any name asked that
// should not have been would have come before it.
void TestLookAhead::namesAreAskedInTheRunsOrder_data()
{
    QTest::addColumn<QStringList>("checkedBefore");
    QTest::addColumn<QStringList>("upcoming");
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("a wildcard entry, expanded as the run will")
        << QStringList() << QStringList{u"w.*"_s}
        << QStringList{u"w.de"_s, u"w.com"_s, u"w.net"_s, u"w.org"_s, u"w.info"_s,
                       u"w.biz"_s, u"w.ws"_s, u"w.us"_s, u"w.ag"_s, u"w.as"_s};
    QTest::newRow("invalid names and unsupported suffixes never")
        << QStringList()
        << QStringList{u"ein name.de"_s, u"beispiel.xyz"_s, u"*.de"_s, u"stern*"_s, QString(),
                       u"a.b.de"_s, u"-a.de"_s, u"gut.de"_s}
        << QStringList{u"gut.de"_s};
    QTest::newRow("each name once") << QStringList() << QStringList{u"a.de"_s, u"A.DE"_s, u"b.de"_s, u"a.de"_s}
                                    << QStringList{u"a.de"_s, u"b.de"_s};
    QTest::newRow("not a name answered before")
        << QStringList{u"k.de"_s} << QStringList{u"k.de"_s, u"n.de"_s} << QStringList{u"k.de"_s, u"n.de"_s};
}

void TestLookAhead::namesAreAskedInTheRunsOrder()
{
    QFETCH(QStringList, checkedBefore);
    QFETCH(QStringList, upcoming);
    QFETCH(QStringList, asked);
    FakeRdapServer rdap;
    LiveRegistry registry(allAt(rdap));
    for (const QString& name : checkedBefore) {
        Answers answers;
        registry.ask(DomainName(name), client(1), answers.collect());
        QTRY_COMPARE(answers.list.size(), 1);
    }
    registry.lookAhead(upcoming);
    QTRY_COMPARE(rdap.requests(), asked);
}

// a.de is being asked for the look-ahead and b.de waits for its turn when a check
// comes for one of them, and another client's check for y.de after it.
void TestLookAhead::checkTakesOverTheLookAheadsLookup_data()
{
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QStringList>("asked");

    // Joined: no second request; y.de, a check, goes before the look-ahead's b.de.
    QTest::newRow("under way") << u"a.de"_s << QStringList{u"a.de"_s, u"y.de"_s, u"b.de"_s, u"c.de"_s};
    // Taken over: b.de is asked as the check it now is, before the later y.de.
    QTest::newRow("waiting for its turn") << u"b.de"_s << QStringList{u"a.de"_s, u"b.de"_s, u"y.de"_s, u"c.de"_s};
}

void TestLookAhead::checkTakesOverTheLookAheadsLookup()
{
    QFETCH(QString, checked);
    QFETCH(QStringList, asked);
    FakeRdapServer rdap;
    rdap.hold = true;
    LiveRegistry registry(fakeRegistries({{u"de"_s, &rdap}}));
    registry.lookAhead({u"a.de"_s, u"b.de"_s, u"c.de"_s});
    QTRY_COMPARE(rdap.requests(), QStringList{u"a.de"_s});

    Answers check;
    Answers other;
    registry.ask(DomainName(checked), client(1), check.collect());
    registry.ask(DomainName(u"y.de"), client(2), other.collect());
    for (qsizetype held = 2; held <= asked.size(); ++held) {
        rdap.release();
        QTRY_COMPARE(rdap.requests().size(), held);
    }
    rdap.release();
    QTRY_COMPARE(check.list, QList{Answer::Free});
    QTRY_COMPARE(other.list, QList{Answer::Free});
    QCOMPARE(rdap.requests(), asked);
}

// A 429 that asks for no pause at all: the host is open to checks at once, but the
// look-ahead has stopped asking it, while it asks the other host everything.
void TestLookAhead::throttledHostIsLeftToTheRun()
{
    FakeRdapServer throttling;
    throttling.behaviour = FakeRdapServer::Behaviour::TooManyRequests;
    throttling.retryAfter = "0";
    FakeRdapServer other;
    LiveRegistry registry(fakeRegistries({{u"com"_s, &throttling}, {u"de"_s, &other}}));
    registry.lookAhead({u"t0.com"_s, u"f0.de"_s, u"t1.com"_s, u"f1.de"_s, u"t2.com"_s, u"f2.de"_s});
    QTRY_COMPARE(other.requests(), (QStringList{u"f0.de"_s, u"f1.de"_s, u"f2.de"_s}));
    QCOMPARE(throttling.requests(), QStringList{u"t0.com"_s});

    Answers check;
    registry.ask(DomainName(u"t2.com"), client(1), check.collect());
    QTRY_COMPARE(check.list, QList{Answer::Unknown});
    QCOMPARE(throttling.requests(), (QStringList{u"t0.com"_s, u"t2.com"_s}));
}

// Two at a time at the host: the look-ahead takes one, and a check starts at once beside it.
void TestLookAhead::checkStartsBesideTheLookAhead()
{
    FakeRdapServer rdap;
    rdap.hold = true;
    RegistryConfig config = allAt(rdap);
    config.limits.lookupsInFlightPerHost = 2;
    config.limits.answersForAnotherLookup = 0;
    LiveRegistry registry(config);
    registry.lookAhead({u"a.de"_s, u"b.de"_s, u"c.de"_s});
    QTRY_COMPARE(rdap.requests(), QStringList{u"a.de"_s});
    Answers check;
    registry.ask(DomainName(u"z.de"), client(1), check.collect());
    QTRY_COMPARE(rdap.requests(), (QStringList{u"a.de"_s, u"z.de"_s}));
    QCOMPARE(rdap.mostInFlight(), 2);
    rdap.hold = false;
    rdap.release();
    QTRY_COMPARE(check.list, QList{Answer::Free});
}

QTEST_GUILESS_MAIN(TestLookAhead)
#include "tst_lookahead.moc"
