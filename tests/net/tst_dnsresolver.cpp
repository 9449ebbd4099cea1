/*
 * Checks what DnsResolver concludes from DNS replies and how it schedules its questions. Ordinary
 * answers come from a local unbound with fixed zones, while odd, refused or missing ones come from
 * ScriptedDnsServer, which can also hold replies back to keep questions in flight. Most of the
 * tests build a resolver with resolverFor(), ask through a callback tied to a context object, and
 * let the event loop run until the answer or count they expect is there.
 */
#include "net/DnsResolver.h"
#include "tests/net/ScriptedDnsServer.h"
#include "tests/net/UnboundServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Evidence = DnsDelegation::Evidence;

namespace {

std::unique_ptr<DnsResolver> resolverFor(const HostPort& server, const DnsLimits& limits = {})
{
    Result<std::unique_ptr<DnsResolver>> resolver = DnsResolver::create(server, limits);
    // Without a resolver no test can go on, so qFatal() ends the whole run with the reason.
    if (!resolver)
        qFatal("%s", qPrintable(resolver.reason()));
    return std::move(*resolver);
}

// Asks and waits for the answer, which must come from the event loop.
std::optional<DnsDelegation> delegationOf(DnsResolver& resolver, const QString& name)
{
    // Ties the callback to this call. If the wait runs out, the context goes with the function and
    // a late answer cannot write to the local variable.
    QObject context;
    std::optional<DnsDelegation> answer;
    resolver.askDelegation(name, &context, [&](const DnsDelegation& delegation) { answer = delegation; });
    // An answer that is already here came from inside askDelegation(). It is turned into no
    // answer, so the caller's check fails.
    if (answer)
        return std::nullopt;
    QDeadlineTimer deadline(20000);
    while (!answer && !deadline.hasExpired())
        QTest::qWait(10);
    return answer;
}

} // namespace

class TestDnsResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // More NS records for large.de than a reply over UDP without EDNS holds (512
        // bytes): c-ares asks again over TCP.
        QByteArray large;
        // Each name server's first label is 45 characters long, so 20 of them take 900 bytes on
        // their own, well over the 512.
        for (int i = 0; i < 20; ++i)
            large += "    local-data: \"large.de. 900 IN NS ns" + QByteArray::number(i)
                + "-a-name-server-with-a-long-name-of-its-own.example.net.\"\n";
        // In a static zone a name without data is NXDOMAIN, and a name with only other record
        // types gives an empty answer. The rows of delegation_data() depend on both, and on the
        // TTLs set here.
        m_unbound = std::make_unique<UnboundServer>(large +
                                                    "    local-zone: \"de.\" static\n"
                                                    "    local-data: \"taken.de. 7200 IN NS ns1.example.net.\"\n"
                                                    "    local-data: \"taken.de. 7200 IN NS ns2.example.net.\"\n"
                                                    "    local-data: \"xn--bcher-kva.de. 600 IN NS ns1.example.net.\"\n"
                                                    "    local-data: \"address.de. IN A 192.0.2.1\"\n",
                                                    QByteArrayList{"broken.de"});
        QVERIFY(m_unbound->isRunning());
    }

    void delegation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Evidence>("evidence");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<QString>("detail");

        QTest::newRow("delegated") << "taken.de" << Evidence::Delegated << 7200 << true << "NS";
        QTest::newRow("other case, final dot") << "TaKeN.De." << Evidence::Delegated << 7200 << true << "NS";
        QTest::newRow("too large for UDP") << "large.de" << Evidence::Delegated << 900 << true << "NS";
        // Asked for in its ASCII form, xn--bcher-kva.de, which is the name the zone holds.
        QTest::newRow("Unicode name") << "bücher.de" << Evidence::Delegated << 600 << true << "NS";
        QTest::newRow("not delegated") << "free.de" << Evidence::NotDelegated << 0 << true << "NXDOMAIN";
        QTest::newRow("below a delegation") << "www.taken.de" << Evidence::NotDelegated << 0 << true << "NXDOMAIN";
        // The name exists, here with an address, but has no NS records. That proves neither a
        // delegation nor its absence.
        QTest::newRow("no NS records") << "address.de" << Evidence::None << 0 << true << "NODATA";
        // A server failure counts as no reply, unlike NODATA above, though both leave the evidence
        // at None.
        QTest::newRow("SERVFAIL") << "name.broken.de" << Evidence::None << 0 << false << "abgewiesen";
        // The empty label makes this no valid name, yet the refusal must still come through the
        // event loop like any other answer.
        QTest::newRow("not a name") << "taken..de" << Evidence::None << 0 << false << "ungültiger Name";
    }
    void delegation()
    {
        QFETCH(QString, name);
        QFETCH(Evidence, evidence);
        QFETCH(int, ttl);
        QFETCH(bool, replied);
        QFETCH(QString, detail);

        const std::unique_ptr<DnsResolver> resolver = resolverFor(m_unbound->address());
        const std::optional<DnsDelegation> answer = delegationOf(*resolver, name);
        QVERIFY2(answer, "no answer, or one from inside askDelegation");
        QCOMPARE(answer->evidence, evidence);
        QCOMPARE(answer->ttl.count(), ttl);
        QCOMPARE(answer->replied, replied);
        QCOMPARE(answer->detail, detail);
    }

    // What no resolver like unbound says: a parent zone's server, a broken or silent one.
    void scripted_data()
    {
        using Reply = ScriptedDnsServer::Reply;
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<Evidence>("evidence");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("questions"); // c-ares tries twice here

        // The server sends two NS records with TTLs of 7200 and 3600; the shorter one is expected.
        QTest::newRow("referral") << Reply::Referral << Evidence::Delegated << 3600 << "Verweis" << 1;
        // The authority section names de, not taken.de, so it says nothing about the name asked.
        QTest::newRow("referral to the parent") << Reply::ParentsReferral << Evidence::None << 0 << "NODATA" << 1;
        QTest::newRow("another name's NS") << Reply::OtherNamesAnswer << Evidence::None << 0 << "NODATA" << 1;
        // A refusal is tried again just as silence is, hence two questions, while a usable reply
        // ends the matter after one.
        QTest::newRow("REFUSED") << Reply::Refused << Evidence::None << 0 << "abgewiesen" << 2;
        QTest::newRow("no reply") << Reply::None << Evidence::None << 0 << "keine Antwort" << 2;
    }
    void scripted()
    {
        QFETCH(ScriptedDnsServer::Reply, reply);
        QFETCH(Evidence, evidence);
        QFETCH(int, ttl);
        QFETCH(QString, detail);
        QFETCH(int, questions);

        ScriptedDnsServer server;
        server.reply = reply;
        DnsLimits limits;
        limits.timeout = std::chrono::milliseconds(200);
        limits.tries = 2;
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        const std::optional<DnsDelegation> answer = delegationOf(*resolver, QStringLiteral("taken.de"));
        QVERIFY(answer);
        QCOMPARE(answer->evidence, evidence);
        QCOMPARE(answer->ttl.count(), ttl);
        QCOMPARE(answer->detail, detail);
        // The server notes each datagram, so retries show up here as further questions.
        QCOMPARE(server.asked.size(), questions);
    }

    void firstTryIsToldOnce_data()
    {
        using Reply = ScriptedDnsServer::Reply;
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("withdrawn");
        QTest::addColumn<bool>("replied");

        QTest::newRow("reply") << Reply::NxDomain << false << true;
        QTest::newRow("reply, nobody waiting") << Reply::NxDomain << true << true;
        // A refusal counts as a reply here: the server is alive, even if it does not help.
        QTest::newRow("refused") << Reply::Refused << false << true;
        // Told once the first try's time is up, not after all of c-ares' tries.
        QTest::newRow("no reply") << Reply::None << false << false;
        QTest::newRow("no reply, nobody waiting") << Reply::None << true << false;
    }
    void firstTryIsToldOnce()
    {
        QFETCH(ScriptedDnsServer::Reply, reply);
        QFETCH(bool, withdrawn);
        ScriptedDnsServer server;
        server.reply = reply;
        DnsLimits limits;
        limits.timeout = std::chrono::milliseconds(200);
        limits.tries = 3;
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        QSignalSpy firstTries(resolver.get(), &DnsResolver::firstTryEnded);
        auto context = std::make_unique<QObject>();
        bool told = false;
        resolver->askDelegation(QStringLiteral("name.de"), context.get(), [&](const DnsDelegation&) { told = true; });
        // The question is already on its way, so its first try must still be told although nobody
        // waits for the answer.
        if (withdrawn)
            context.reset();
        // Without a reply the first try ends after 200 ms, but the three tries together take 200 +
        // 400 + 800 = 1400 ms. The limit of 1000 ms therefore fails a resolver that tells only at
        // the very end.
        QTRY_COMPARE_WITH_TIMEOUT(firstTries.size(), 1, 1000);
        QTEST(firstTries.at(0).at(0).toBool(), "replied");
        // c-ares is done once its last try is over: 200, 400 and 800 ms.
        QTRY_COMPARE_WITH_TIMEOUT(resolver->inFlight(), 0, 3000);
        QTRY_COMPARE(told, !withdrawn);
        // Checked again once the retries are over, as they must not emit the signal a second time.
        QCOMPARE(firstTries.size(), 1);
        QCOMPARE(told, !withdrawn);
    }

    void holdsQuestionsBeyondMaxInFlight()
    {
        ScriptedDnsServer server;
        server.hold = true;
        DnsLimits limits;
        limits.timeout = std::chrono::seconds(30); // no retry while held
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        QObject context;
        int answered = 0;
        for (int i = 0; i < 120; ++i)
            resolver->askDelegation(QStringLiteral("name%1.de").arg(i), &context, [&](const DnsDelegation&) { ++answered; });
        // The limit of 50 is the default of DnsLimits, which this test leaves untouched. Of 120
        // questions the other 70 have to wait.
        QTRY_COMPARE(server.asked.size(), 50);
        QCOMPARE(resolver->inFlight(), 50);
        QCOMPARE(resolver->waiting(), 70);

        // This also ends the holding, so the 70 waiting questions are answered as they arrive and
        // each answer makes room for another.
        server.release();
        QTRY_COMPARE(answered, 120);
        QCOMPARE(server.asked.size(), 120);
        // The highest count over the whole run, which shows that the limit also held while the
        // waiting questions moved up.
        QCOMPARE(resolver->peakInFlight(), 50);
        QCOMPARE(resolver->inFlight(), 0);
    }

    void pacesQuestionsToPerSecond()
    {
        ScriptedDnsServer server;
        DnsLimits limits;
        limits.perSecond = 20;
        limits.timeout = std::chrono::seconds(30);
        QElapsedTimer clock;
        // Started before the first question can go, so the time measured for an answer is never
        // shorter than its distance from that question.
        clock.start();
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        QObject context;
        QList<qint64> answeredAt;
        for (int i = 0; i < 25; ++i)
            resolver->askDelegation(QStringLiteral("name%1.de").arg(i), &context,
                                    [&](const DnsDelegation&) { answeredAt.append(clock.elapsed()); });
        QTRY_COMPARE(answeredAt.size(), 25);
        // The 21st question goes a second after the first at the soonest.
        QVERIFY2(answeredAt[20] >= 1000, qPrintable(QString::number(answeredAt[20])));
    }

    void dropsQuestionsOfAskersGone()
    {
        ScriptedDnsServer server;
        server.hold = true;
        DnsLimits limits;
        // With room for one, first.de goes out and is held, while second.de and third.de wait
        // inside the resolver.
        limits.maxInFlight = 1;
        limits.timeout = std::chrono::seconds(30);
        const std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        auto gone = std::make_unique<QObject>();
        QObject staying;
        QByteArrayList told;
        const auto note = [&](const QString& name) { return [&told, name](const DnsDelegation&) { told.append(name.toLatin1()); }; };
        resolver->askDelegation(QStringLiteral("first.de"), gone.get(), note(QStringLiteral("first.de")));
        resolver->askDelegation(QStringLiteral("second.de"), gone.get(), note(QStringLiteral("second.de")));
        resolver->askDelegation(QStringLiteral("third.de"), &staying, note(QStringLiteral("third.de")));
        // The first question must have reached the server before its asker goes; otherwise it
        // could be dropped as a waiting one.
        QTRY_COMPARE(server.asked.size(), 1);

        gone.reset();
        server.release();
        QTRY_COMPARE(told, QByteArrayList{"third.de"});
        // second.de was still waiting when its asker went, so it is never sent. first.de had gone
        // out already; its answer is told to nobody but frees the place for third.de.
        QCOMPARE(server.asked, (QByteArrayList{"first.de", "third.de"}));
    }

    // Nothing is told, and nothing of the resolver is left behind that a reply could reach.
    void goesWithQuestionsInFlight()
    {
        ScriptedDnsServer server;
        server.hold = true;
        DnsLimits limits;
        // Two of the three questions are in flight and one waits, so the resolver is destroyed
        // with both kinds open.
        limits.maxInFlight = 2;
        limits.timeout = std::chrono::seconds(30);
        std::unique_ptr<DnsResolver> resolver = resolverFor(server.address(), limits);
        QObject context;
        int told = 0;
        for (const char* name : {"first.de", "second.de", "third.de"})
            resolver->askDelegation(QString::fromLatin1(name), &context, [&](const DnsDelegation&) { ++told; });
        QTRY_COMPARE(server.asked.size(), 2);

        // The context stays alive, so it is the resolver's own end that must silence the
        // callbacks, both during its destruction and when the replies come.
        resolver.reset();
        server.release();
        // Lets the event loop run, so that a callback or socket left behind would have its chance
        // to act.
        QTest::qWait(100);
        QCOMPARE(told, 0);
    }

private:
    // Started once in initTestCase() and shared by the rows of delegation(); the scripted tests
    // each have a server of their own.
    std::unique_ptr<UnboundServer> m_unbound;
};

QTEST_GUILESS_MAIN(TestDnsResolver)
#include "tst_dnsresolver.moc"
