/*
 * Checks how long the cache keeps an answer, which one it gives up when it is full, and what
 * leaves it when a TLD's servers move. Time is a number of milliseconds that the tests pass to
 * insert() and find(), so a day goes by without waiting. The counters from usage() are compared
 * next to what find() still returns.
 */
#include "service/state/AnswerCache.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets Answer be a column of a test table, whose cells are handled through Qt's meta-type system.
Q_DECLARE_METATYPE(Answer)

class TestAnswerCache : public QObject
{
    Q_OBJECT

private slots:
    void cacheExpires_data();
    void cacheExpires();
    void leastRecentlyUsedGoesFirst_data();
    void leastRecentlyUsedGoesFirst();
    void namesUnderMovedTldsGo();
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
    // An answer is gone at the very millisecond its time is up: inserted at 0, a free one is found
    // at 599999 and no longer at 600000.
    QTest::newRow("free, just before") << Answer::Free << none << tenMinutes - 1 << true;
    QTest::newRow("free, after ten minutes") << Answer::Free << none << tenMinutes << false;
    QTest::newRow("registered, just before") << Answer::Registered << none << oneDay - 1 << true;
    QTest::newRow("registered, after a day") << Answer::Registered << none << oneDay << false;
    QTest::newRow("cannot tell") << Answer::Unknown << none << qint64(0) << false;
    // A delegation lasts as long as its record's TTL, never beyond a registered answer's time.
    QTest::newRow("TTL, just before") << Answer::Registered << qint64(60000) << qint64(59999) << true;
    QTest::newRow("TTL, after it") << Answer::Registered << qint64(60000) << qint64(60000) << false;
    // Two days are asked for, yet the answer is gone after one.
    QTest::newRow("TTL beyond a day") << Answer::Registered << 2 * oneDay << oneDay << false;
}

void TestAnswerCache::cacheExpires()
{
    QFETCH(Answer, answer);
    QFETCH(qint64, atMost);
    QFETCH(qint64, askedAt);
    QFETCH(bool, kept);
    const ServicePolicy limits;
    AnswerCache cache(limits);
    cache.insert(QStringLiteral("beispiel.de"), answer, 0,
                 atMost < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(atMost)));
    QCOMPARE(cache.find(QStringLiteral("beispiel.de"), askedAt),
             kept ? std::optional(answer) : std::nullopt);
}

void TestAnswerCache::leastRecentlyUsedGoesFirst_data()
{
    QTest::addColumn<qsizetype>("limit");
    // "+name" inserts, "?name" looks up, "-name" removes, in turn, a millisecond apart.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<quint64>("dropped");

    const auto list = [](const char* text) { return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts); };
    QTest::newRow("within the limit") << qsizetype(3) << list("+a +b +c") << list("a b c") << quint64(0);
    QTest::newRow("the oldest goes") << qsizetype(3) << list("+a +b +c +d") << list("b c d") << quint64(1);
    // Looking up a makes b the least recently used, so d pushes out b.
    QTest::newRow("a use keeps it") << qsizetype(3) << list("+a +b +c ?a +d") << list("a c d") << quint64(1);
    QTest::newRow("a new answer keeps it") << qsizetype(3) << list("+a +b +c +a +d") << list("a c d") << quint64(1);
    QTest::newRow("many over the limit") << qsizetype(2) << list("+a +b +c +d +e") << list("d e") << quint64(3);
    // Removing a makes room for c and is not counted; only b, pushed out by d, is.
    QTest::newRow("one removed") << qsizetype(2) << list("+a +b -a +c +d") << list("c d") << quint64(1);
    // With a limit of 0 nothing stays, and nothing counts as dropped either.
    QTest::newRow("none kept") << qsizetype(0) << list("+a +b") << QStringList() << quint64(0);
}

void TestAnswerCache::leastRecentlyUsedGoesFirst()
{
    QFETCH(qsizetype, limit);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, kept);
    QFETCH(quint64, dropped);
    ServicePolicy limits;
    limits.cacheEntries = limit;
    AnswerCache cache(limits);
    qint64 now = 0;
    for (const QString& step : steps) {
        const QString name = step.sliced(1) + QStringLiteral(".de");
        if (step.startsWith(u'+'))
            cache.insert(name, Answer::Registered, ++now);
        else if (step.startsWith(u'-'))
            cache.remove(name);
        else
            cache.find(name, ++now);
    }
    QCOMPARE(cache.usage()->entries.load(), kept.size());
    QCOMPARE(cache.usage()->dropped.load(), dropped);
    QCOMPARE(cache.usage()->limit, limit);
    for (const QString& name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
        QCOMPARE(cache.find(name + QStringLiteral(".de"), now).has_value(), kept.contains(name));
}

// Their TLDs' servers have moved; the others stay, in the order they were used.
void TestAnswerCache::namesUnderMovedTldsGo()
{
    ServicePolicy limits;
    limits.cacheEntries = 3;
    AnswerCache cache(limits);
    qint64 now = 0;
    // With room for three, d.uk pushes out a.de and e.dev pushes out b.co.uk, so c.com, d.uk and
    // e.dev are left when removeUnder() is called.
    for (const QString& name : {u"a.de"_s, u"b.co.uk"_s, u"c.com"_s, u"d.uk"_s, u"e.dev"_s})
        cache.insert(name, Answer::Registered, ++now);
    // Takes out d.uk, which leaves two entries. No name under org was inserted, and naming that
    // TLD changes nothing.
    cache.removeUnder({u"uk"_s, u"de"_s, u"org"_s});
    QCOMPARE(cache.usage()->entries.load(), 2);
    // These lookups count as uses: c.com comes first and is therefore older than e.dev, though
    // both carry the same time.
    QVERIFY(cache.find(u"c.com"_s, now));
    QVERIFY(cache.find(u"e.dev"_s, now));
    QVERIFY(!cache.find(u"b.co.uk"_s, now));
    // Full again: the least recently used of those left goes first.
    cache.insert(u"f.com"_s, Answer::Free, ++now);
    // f.com took the third place; g.com would need a fourth, so c.com goes.
    cache.insert(u"g.com"_s, Answer::Free, ++now);
    QVERIFY(!cache.find(u"c.com"_s, now));
    QVERIFY(cache.find(u"e.dev"_s, now));
    QCOMPARE(cache.usage()->entries.load(), 3);
}

QTEST_GUILESS_MAIN(TestAnswerCache)
#include "tst_answercache.moc"
