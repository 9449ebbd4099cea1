/*
 * Checks how long PageCache lets a loaded page be reused. freshFor() is tested as a plain
 * calculation from the Cache-Control lines and the Age value to a lifetime or none. The other
 * tests store responses and ask isFresh(), shifting the request time into the past instead of
 * waiting. They also cover the replacement of an entry and the choice of the one to drop when the
 * cache is full.
 */
#include "platform/network/PageCache.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

// Lets the duration be used as the type of a test data column.
Q_DECLARE_METATYPE(std::chrono::seconds)

class TestPageCache : public QObject
{
    Q_OBJECT

private slots:
    void freshFor_data();
    void freshFor();
    void keptWhileFresh_data();
    void keptWhileFresh();
    void laterResponseReplacesTheKeptOne();
    void staysWithinItsCapacity();
};

void TestPageCache::freshFor_data()
{
    QTest::addColumn<QByteArrayList>("cacheControl");
    QTest::addColumn<QByteArray>("age");
    QTest::addColumn<qint64>("seconds"); // -1: must not be reused

    QTest::newRow("no field") << QByteArrayList{} << QByteArray() << qint64(-1);
    QTest::newRow("max-age") << QByteArrayList{"max-age=3600"} << QByteArray() << qint64(3600);
    QTest::newRow("names without case") << QByteArrayList{"Max-Age=60"} << QByteArray() << qint64(60);
    QTest::newRow("quoted") << QByteArrayList{"max-age=\"60\""} << QByteArray() << qint64(60);
    QTest::newRow("among others") << QByteArrayList{"public, max-age=60, must-revalidate"} << QByteArray()
                                  << qint64(60);
    // Several field lines count as one list, so the order and the split do not matter.
    QTest::newRow("on two field lines") << QByteArrayList{"public", "max-age=60"} << QByteArray() << qint64(60);
    QTest::newRow("max-age=0") << QByteArrayList{"max-age=0"} << QByteArray() << qint64(-1);
    QTest::newRow("no-store") << QByteArrayList{"max-age=60, no-store"} << QByteArray() << qint64(-1);
    QTest::newRow("no-store on its own line") << QByteArrayList{"max-age=60", "NO-STORE"} << QByteArray()
                                              << qint64(-1);
    QTest::newRow("no-cache") << QByteArrayList{"no-cache, max-age=60"} << QByteArray() << qint64(-1);
    // The comma inside the quotes must not split the directive. With a field list no-cache
    // concerns those fields only, so max-age still holds.
    QTest::newRow("no-cache for a field") << QByteArrayList{"no-cache=\"Set-Cookie, Vary\", max-age=60"}
                                          << QByteArray() << qint64(60);
    // Quoted text is an argument, not a directive of its own.
    QTest::newRow("no-store inside a quoted argument") << QByteArrayList{"private=\"no-store\", max-age=60"}
                                                       << QByteArray() << qint64(60);
    QTest::newRow("negative") << QByteArrayList{"max-age=-1"} << QByteArray() << qint64(-1);
    QTest::newRow("not a number") << QByteArrayList{"max-age=soon"} << QByteArray() << qint64(-1);
    QTest::newRow("fraction") << QByteArrayList{"max-age=1.5"} << QByteArray() << qint64(-1);
    QTest::newRow("without a value") << QByteArrayList{"max-age"} << QByteArray() << qint64(-1);
    // Two values contradict each other, so neither is used, not even the shorter.
    QTest::newRow("given twice") << QByteArrayList{"max-age=60, max-age=120"} << QByteArray() << qint64(-1);
    // A number too large to hold is cut to 2^31 seconds and not treated as unreadable.
    QTest::newRow("beyond 2^31") << QByteArrayList{"max-age=99999999999999999999"} << QByteArray()
                                 << qint64(2147483648);
    QTest::newRow("s-maxage is for shared caches") << QByteArrayList{"s-maxage=60"} << QByteArray()
                                                   << qint64(-1);
    QTest::newRow("aged") << QByteArrayList{"max-age=60"} << QByteArray("20") << qint64(40);
    // 60 - 60 leaves 0 seconds, which counts as no lifetime, like max-age=0.
    QTest::newRow("aged beyond") << QByteArrayList{"max-age=60"} << QByteArray("60") << qint64(-1);
    // Only the first list element is taken: 60 - 20 = 40.
    QTest::newRow("age as a list") << QByteArrayList{"max-age=60"} << QByteArray("20, 50") << qint64(40);
    QTest::newRow("age unreadable") << QByteArrayList{"max-age=60"} << QByteArray("old") << qint64(60);
}

void TestPageCache::freshFor()
{
    QFETCH(QByteArrayList, cacheControl);
    QFETCH(QByteArray, age);
    QFETCH(qint64, seconds);

    const std::optional<std::chrono::seconds> lifetime = PageCache::freshFor(cacheControl, age);
    // A missing lifetime is how the function says that a page must not be reused; the rows write
    // it as -1.
    QCOMPARE(lifetime.has_value(), seconds >= 0);
    if (lifetime)
        QCOMPARE(lifetime->count(), seconds);
}

void TestPageCache::keptWhileFresh_data()
{
    QTest::addColumn<QByteArray>("cacheControl");
    QTest::addColumn<std::chrono::seconds>("requestedAgo");
    QTest::addColumn<bool>("fresh");

    QTest::newRow("just loaded") << QByteArray("max-age=60") << 0s << true;
    // One second is left, so that the test itself has time to run before the page goes stale.
    QTest::newRow("still fresh") << QByteArray("max-age=60") << 59s << true;
    // Counted from the request: a slow answer does not live longer.
    QTest::newRow("stale on arrival") << QByteArray("max-age=60") << 60s << false;
    QTest::newRow("no-store") << QByteArray("no-store") << 0s << false;
}

void TestPageCache::keptWhileFresh()
{
    QFETCH(QByteArray, cacheControl);
    QFETCH(std::chrono::seconds, requestedAgo);
    QFETCH(bool, fresh);

    PageCache cache;
    const QString page = QStringLiteral("http://check.test/avelin/free.htm");
    cache.store(page, {cacheControl}, {}, PageCache::Clock::now() - requestedAgo);
    QCOMPARE(cache.isFresh(page), fresh);
    // An address that was never stored is not fresh.
    QVERIFY(!cache.isFresh(QStringLiteral("http://check.test/avelin/registered.htm")));
}

void TestPageCache::laterResponseReplacesTheKeptOne()
{
    PageCache cache;
    const QString page = QStringLiteral("http://check.test/avelin/free.htm");
    cache.store(page, {"max-age=60"}, {}, PageCache::Clock::now());
    QVERIFY(cache.isFresh(page));
    cache.store(page, {"no-cache"}, {}, PageCache::Clock::now());
    // A response that may not be reused also ends the life of the earlier one, which would have
    // had about 60 seconds left.
    QVERIFY(!cache.isFresh(page));
    // Requested 120 seconds ago with a lifetime of 60, so it is stale as soon as it is stored.
    cache.store(page, {"max-age=60"}, {}, PageCache::Clock::now() - 120s);
    QVERIFY(!cache.isFresh(page));
}

void TestPageCache::staysWithinItsCapacity()
{
    PageCache cache;
    const auto page = [](qsizetype i) { return QStringLiteral("http://check.test/%1.htm").arg(i); };
    const auto now = PageCache::Clock::now();
    // The first one is kept longest, the second goes stale first.
    cache.store(page(0), {"max-age=3600"}, {}, now);
    // With page 0 this fills the cache exactly. Page 1 has 10 of its 60 seconds left, the later
    // ones the full 60.
    for (qsizetype i = 1; i < PageCache::capacity; ++i)
        cache.store(page(i), {"max-age=60"}, {}, now - std::chrono::seconds(i == 1 ? 50 : 0));
    // One more than fits: the entry that goes stale first, page 1, has to give way, although page
    // 0 was stored before it.
    cache.store(page(PageCache::capacity), {"max-age=60"}, {}, now);

    QVERIFY(!cache.isFresh(page(1)));
    QVERIFY(cache.isFresh(page(0)));
    QVERIFY(cache.isFresh(page(2)));
    QVERIFY(cache.isFresh(page(PageCache::capacity)));
}

QTEST_APPLESS_MAIN(TestPageCache)
#include "tst_pagecache.moc"
