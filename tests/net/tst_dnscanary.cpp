/*
 * Checks the verdicts DnsCanary forms from the replies of a local unbound. One server and one
 * resolver, made in initTestCase, serve all tests; each test builds its own canary, so kept
 * verdicts do not pass between them. verdictOf turns the callback into a plain return value by
 * running the event loop. The random name in a verdict serves as its fingerprint: an equal name
 * means the same asking, a new one a fresh asking.
 */
#include "net/DnsCanary.h"
#include "net/DnsResolver.h"
#include "tests/net/UnboundServer.h"

#include <QTest>

#include <memory>

using Evidence = DnsDelegation::Evidence;

class TestDnsCanary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Under de only nic.de is delegated; the redirect gives every name under wild the NS
        // record; nonic is empty, so even its nic name is NXDOMAIN; nic.plain exists but has an
        // address only. Questions under broken fail.
        m_unbound = std::make_unique<UnboundServer>("    local-zone: \"de.\" static\n"
                                                    "    local-data: \"nic.de. IN NS ns1.example.net.\"\n"
                                                    "    local-zone: \"wild.\" redirect\n"
                                                    "    local-data: \"wild. IN NS ns1.example.net.\"\n"
                                                    "    local-zone: \"nonic.\" static\n"
                                                    "    local-zone: \"plain.\" static\n"
                                                    "    local-data: \"nic.plain. IN A 192.0.2.1\"\n",
                                                    QByteArrayList{"broken"});
        QVERIFY(m_unbound->isRunning());
        Result<std::unique_ptr<DnsResolver>> resolver = DnsResolver::create(m_unbound->address());
        QVERIFY2(resolver, qPrintable(resolver.reason()));
        m_resolver = std::move(*resolver);
    }

    void trust_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<Evidence>("random");
        QTest::addColumn<Evidence>("registry");

        QTest::newRow("sound") << "de" << true << Evidence::NotDelegated << Evidence::Delegated;
        QTest::newRow("wildcard") << "wild" << false << Evidence::Delegated << Evidence::Delegated;
        QTest::newRow("registry's name not delegated") << "nonic" << false << Evidence::NotDelegated
                                                       << Evidence::NotDelegated;
        QTest::newRow("registry's name without NS") << "plain" << false << Evidence::NotDelegated << Evidence::None;
        QTest::newRow("resolver failing") << "broken" << false << Evidence::None << Evidence::None;
    }
    void trust()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, passed);
        QFETCH(Evidence, random);
        QFETCH(Evidence, registry);

        DnsCanary canary(*m_resolver, std::chrono::hours(1));
        const DnsCanary::Verdict verdict = verdictOf(canary, suffix);
        QCOMPARE(verdict.passed, passed);
        QCOMPARE(verdict.random.evidence, random);
        QCOMPARE(verdict.registry.evidence, registry);
        // Thirty characters, a dot and the suffix: 33 for "de".
        QCOMPARE(verdict.randomName.size(), 30 + 1 + suffix.size());
        QVERIFY(verdict.randomName.endsWith(u'.' + suffix));
    }

    // Each verdict asked afresh brings a random name of its own.
    void keepsOnlyVerdictsFromReplies()
    {
        // An hour outlasts the test, so a changed name cannot come from a verdict grown old.
        DnsCanary canary(*m_resolver, std::chrono::hours(1));
        const DnsCanary::Verdict sound = verdictOf(canary, QStringLiteral("de"));
        const DnsCanary::Verdict wildcard = verdictOf(canary, QStringLiteral("wild"));
        const DnsCanary::Verdict failing = verdictOf(canary, QStringLiteral("broken"));

        QCOMPARE(verdictOf(canary, QStringLiteral("de")).randomName, sound.randomName);
        // A verdict that did not pass is kept as well, as long as it rests on replies.
        QCOMPARE(verdictOf(canary, QStringLiteral("wild")).randomName, wildcard.randomName);
        const DnsCanary::Verdict failingAgain = verdictOf(canary, QStringLiteral("broken"));
        QVERIFY(!failingAgain.passed);
        QVERIFY(failingAgain.randomName != failing.randomName);

        // With no time to keep anything, even a passed verdict is asked for again.
        DnsCanary forgetful(*m_resolver, std::chrono::milliseconds(0));
        const DnsCanary::Verdict first = verdictOf(forgetful, QStringLiteral("de"));
        QVERIFY(first.passed);
        QVERIFY(verdictOf(forgetful, QStringLiteral("de")).randomName != first.randomName);
    }

    void asksOnceForCallersAtOnce()
    {
        // The zero keeping time rules out that the callers share a kept verdict: one equal name
        // for all three must come from one shared asking.
        DnsCanary canary(*m_resolver, std::chrono::milliseconds(0));
        QStringList randomNames;
        for (int i = 0; i < 3; ++i) {
            canary.trust(QStringLiteral("de"), QStringLiteral("nic.de"),
                         [&](const DnsCanary::Verdict& verdict) { randomNames.append(verdict.randomName); });
        }
        QTRY_COMPARE(randomNames.size(), 3);
        QCOMPARE(randomNames.count(randomNames.first()), 3);
    }

private:
    DnsCanary::Verdict verdictOf(DnsCanary& canary, const QString& suffix)
    {
        std::optional<DnsCanary::Verdict> told;
        canary.trust(suffix, QStringLiteral("nic.") + suffix, [&](const DnsCanary::Verdict& verdict) { told = verdict; });
        QDeadlineTimer deadline(20000);
        while (!told && !deadline.hasExpired())
            QTest::qWait(10);
        // After 20 seconds without a verdict the caller gets a default one, so that a lost
        // callback cannot hang the test.
        return told.value_or(DnsCanary::Verdict{});
    }

    std::unique_ptr<UnboundServer> m_unbound;
    // Declared after m_unbound and so destroyed before the server it asks.
    std::unique_ptr<DnsResolver> m_resolver;
};

QTEST_GUILESS_MAIN(TestDnsCanary)
#include "tst_dnscanary.moc"
