#include "service/state/AnswerCache.h"

#include <QTest>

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
    QTest::addColumn<qint64>("askedAt");
    QTest::addColumn<bool>("kept");

    const qint64 tenMinutes = 10 * 60 * 1000;
    const qint64 oneDay = 24 * 60 * 60 * 1000;
    QTest::newRow("free, just before") << Answer::Free << tenMinutes - 1 << true;
    QTest::newRow("free, after ten minutes") << Answer::Free << tenMinutes << false;
    QTest::newRow("registered, just before") << Answer::Registered << oneDay - 1 << true;
    QTest::newRow("registered, after a day") << Answer::Registered << oneDay << false;
    QTest::newRow("cannot tell") << Answer::Unknown << qint64(0) << false;
}

void TestAnswerCache::cacheExpires()
{
    QFETCH(Answer, answer);
    QFETCH(qint64, askedAt);
    QFETCH(bool, kept);
    const ServiceLimits limits;
    AnswerCache cache(limits);
    cache.insert(QStringLiteral("beispiel.de"), answer, 0);
    QCOMPARE(cache.find(QStringLiteral("beispiel.de"), askedAt),
             kept ? std::optional(answer) : std::nullopt);
}

QTEST_GUILESS_MAIN(TestAnswerCache)
#include "tst_answercache.moc"
