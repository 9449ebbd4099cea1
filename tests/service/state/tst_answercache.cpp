/*
 * Checks how long AnswerCache gives an answer back: each row inserts one answer at time 0 and asks
 * for it at a chosen millisecond. The times are numbers handed to insert() and find(), so no row
 * has to wait. An answer is gone at the very millisecond its time is up, which the pairs of rows
 * on either side of a limit pin down.
 */
#include "service/state/AnswerCache.h"

#include <QTest>

// Lets QTest keep an Answer in a data column, which stores its values by meta type.
Q_DECLARE_METATYPE(Answer)

class TestAnswerCache : public QObject
{
    Q_OBJECT

private slots:
    void cacheExpires_data();
    void cacheExpires();
};

void TestAnswerCache::cacheExpires_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<qint64>("atMost"); // -1: the answer's own time
    QTest::addColumn<qint64>("askedAt");
    QTest::addColumn<bool>("kept");

    const qint64 none = -1;
    const qint64 tenMinutes = 10 * 60 * 1000;
    const qint64 oneDay = 24 * 60 * 60 * 1000;
    QTest::newRow("free, just before") << Answer::Free << none << tenMinutes - 1 << true;
    QTest::newRow("free, after ten minutes") << Answer::Free << none << tenMinutes << false;
    QTest::newRow("registered, just before") << Answer::Registered << none << oneDay - 1 << true;
    QTest::newRow("registered, after a day") << Answer::Registered << none << oneDay << false;
    // Not kept even for a question at the same millisecond.
    QTest::newRow("cannot tell") << Answer::Unknown << none << qint64(0) << false;
    // A delegation lasts as long as its record's TTL, never beyond a registered answer's time.
    QTest::newRow("TTL, just before") << Answer::Registered << qint64(60000) << qint64(59999) << true;
    QTest::newRow("TTL, after it") << Answer::Registered << qint64(60000) << qint64(60000) << false;
    // The shorter time wins: of two days and one day, one day counts.
    QTest::newRow("TTL beyond a day") << Answer::Registered << 2 * oneDay << oneDay << false;
}

void TestAnswerCache::cacheExpires()
{
    QFETCH(Answer, answer);
    QFETCH(qint64, atMost);
    QFETCH(qint64, askedAt);
    QFETCH(bool, kept);
    const ServiceLimits limits;
    AnswerCache cache(limits);
    // A negative atMost becomes no limit at all, not a limit of -1 ms.
    cache.insert(QStringLiteral("beispiel.de"), answer, 0,
                 atMost < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(atMost)));
    QCOMPARE(cache.find(QStringLiteral("beispiel.de"), askedAt),
             kept ? std::optional(answer) : std::nullopt);
}

QTEST_GUILESS_MAIN(TestAnswerCache)
#include "tst_answercache.moc"
