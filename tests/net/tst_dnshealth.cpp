#include "net/DnsHealth.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// A resolver's questions as they go and end, one letter each: "a" a question goes,
// "p" a first try answered, "m" one missed, "w" until the rest is over.
class TestDnsHealth : public QObject
{
    Q_OBJECT

private slots:
    void followsTheResolver_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("asks"); // after each event: whether a new question may go
        QTest::addColumn<bool>("answering");
        QTest::addColumn<int>("rests"); // times it stopped answering

        QTest::newRow("two misses") << "mm" << "11" << true << 0;
        QTest::newRow("three in a row") << "mmm" << "110" << false << 1;
        QTest::newRow("a reply between") << "mmpmm" << "11111" << true << 0;
        QTest::newRow("no question while it rests") << "mmma" << "1100" << false << 1;
        QTest::newRow("after the rest, one question") << "mmmwaa" << "110100" << false << 1;
        QTest::newRow("the trial missed") << "mmmwam" << "110100" << false << 1;
        QTest::newRow("the trial answered") << "mmmwap" << "110101" << true << 1;
        QTest::newRow("a trial that never ends") << "mmmwaw" << "110101" << false << 1;
        QTest::newRow("answering, then dead again") << "mmmwapmmm" << "110101110" << false << 2;
    }
    void followsTheResolver()
    {
        QFETCH(QString, events);
        QFETCH(QString, asks);
        DnsHealth health(50ms);
        QSignalSpy rests(&health, &DnsHealth::resting);
        QSignalSpy answering(&health, &DnsHealth::answering);
        QString seen;
        for (const QChar event : events) {
            if (event == u'a')
                health.asking();
            else if (event == u'p')
                health.ended(true);
            else if (event == u'm')
                health.ended(false);
            else
                QTRY_VERIFY(health.asks());
            seen += health.asks() ? u'1' : u'0';
        }
        QCOMPARE(seen, asks);
        QTEST(health.isAnswering(), "answering");
        QTEST(int(rests.size()), "rests");
        QCOMPARE(answering.size(), events.contains(QStringLiteral("ap")) ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestDnsHealth)
#include "tst_dnshealth.moc"
