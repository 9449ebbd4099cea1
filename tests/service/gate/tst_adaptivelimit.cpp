#include "service/gate/AdaptiveLimit.h"

#include <QTest>

using Outcome = AdaptiveLimit::Outcome;

namespace {

// 01:00 UTC on some day: a day's end is far from the times the cases use, unless
// one asks for it.
constexpr qint64 day = 24 * 60 * 60 * 1000;
constexpr qint64 morning = 20'000 * day + 60 * 60 * 1000;

// Plays the events of a case: "A" a definite answer in good time, "U" one that tells
// nothing, "S" a slow one, "T" a throttle, "R" a refused connection, each with a
// count before it if more than one; "@N" moves the clock to N minutes after the
// morning. Gives the clock's time at the end.
qint64 play(AdaptiveLimit& limit, const QString& events)
{
    qint64 at = morning;
    for (const QString& event : events.split(u' ', Qt::SkipEmptyParts)) {
        if (event.startsWith(u'@')) {
            at = morning + event.sliced(1).toLongLong() * 60 * 1000;
            continue;
        }
        const int count = event.size() > 1 ? event.chopped(1).toInt() : 1;
        const QChar kind = event.back();
        const Outcome outcome = kind == u'A' ? Outcome::Answered
            : kind == u'U'                   ? Outcome::Unclear
            : kind == u'S'                   ? Outcome::Slow
            : kind == u'T'                   ? Outcome::Throttled
                                             : Outcome::Refused;
        for (int i = 0; i < count; ++i)
            limit.report(outcome, at);
    }
    return at;
}

} // namespace

class TestAdaptiveLimit : public QObject
{
    Q_OBJECT

private slots:
    void adaptsToTheAnswers_data();
    void adaptsToTheAnswers();
    void aLaterThrottleElsewhereIsTaken();
};

// A ceiling of two at a time and five a second; one more after 20 answers in a row,
// the rate back by a tenth of the ceiling's each quiet minute.
void TestAdaptiveLimit::adaptsToTheAnswers_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("inFlight");
    QTest::addColumn<double>("starts");

    QTest::newRow("starts at one") << "" << 1 << 5.0;
    QTest::newRow("a second after 20 answers") << "20A" << 2 << 5.0;
    QTest::newRow("not after 19") << "19A" << 1 << 5.0;
    QTest::newRow("in a row: an unclear one starts the count again") << "19A U 19A" << 1 << 5.0;
    QTest::newRow("never above the ceiling") << "60A" << 2 << 5.0;
    QTest::newRow("a slow answer: one at a time") << "20A S" << 1 << 5.0;
    QTest::newRow("a 429 halves the rate, one at a time") << "20A T" << 1 << 2.5;
    QTest::newRow("a refused connection as a 429") << "20A R" << 1 << 2.5;
    QTest::newRow("halved again") << "T T" << 1 << 1.25;
    QTest::newRow("however often, never below a 32nd") << "10T" << 1 << 5.0 / 32;
    QTest::newRow("not back within the quiet minute") << "T @0" << 1 << 2.5;
    QTest::newRow("back by a step each quiet minute") << "T @2" << 1 << 3.5;
    QTest::newRow("never above the ceiling's rate") << "T @60" << 1 << 5.0;
    QTest::newRow("one at a time for the rest of the day") << "T @60 40A @1370" << 1 << 5.0;
    QTest::newRow("the next day, a second again") << "T @1400 20A" << 2 << 5.0;
    QTest::newRow("halved from where it crept back to") << "T @2 T" << 1 << 1.75;
}

void TestAdaptiveLimit::adaptsToTheAnswers()
{
    QFETCH(QString, events);
    QFETCH(int, inFlight);
    QFETCH(double, starts);
    AdaptiveLimit limit(ServicePolicy(), HostLimit{2, 5});
    const qint64 at = play(limit, events);
    QCOMPARE(limit.now(at).inFlight, inFlight);
    QCOMPARE(limit.now(at).startsPerWindow, starts);
}

// As another instance's throttle comes through Redis: only a later one than known counts.
void TestAdaptiveLimit::aLaterThrottleElsewhereIsTaken()
{
    AdaptiveLimit limit(ServicePolicy(), HostLimit{2, 5});
    play(limit, QStringLiteral("20A"));
    limit.adopt({0.5, morning});
    QCOMPARE(limit.now(morning).inFlight, 1);
    QCOMPARE(limit.now(morning).startsPerWindow, 2.5);
    limit.adopt({0.1, morning - 1000});
    QCOMPARE(limit.now(morning).startsPerWindow, 2.5);
}

QTEST_GUILESS_MAIN(TestAdaptiveLimit)
#include "tst_adaptivelimit.moc"
