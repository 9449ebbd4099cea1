#include "core/LocalTime.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

// The zone read once gives what the C library gives reading it every time, on both
// sides of its changes, in whatever order the moments come.
class TestLocalTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void asTheCLibrary_data();
    void asTheCLibrary();
};

void TestLocalTime::initTestCase()
{
    // A zone with changes; read by the first call, before any row.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestLocalTime::asTheCLibrary_data()
{
    QTest::addColumn<QDateTime>("utc");

    const auto utc = [](int year, int month, int day, int hour, int minute, int second, int ms) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
    };
    QTest::newRow("summer") << utc(2026, 7, 1, 12, 0, 0, 0);
    QTest::newRow("winter") << utc(2026, 12, 18, 11, 57, 18, 0);
    QTest::newRow("just before the spring change") << utc(2026, 3, 29, 0, 59, 59, 999);
    QTest::newRow("at the spring change") << utc(2026, 3, 29, 1, 0, 0, 0);
    QTest::newRow("just before the autumn change") << utc(2026, 10, 25, 0, 59, 59, 999);
    QTest::newRow("at the autumn change") << utc(2026, 10, 25, 1, 0, 0, 0);
    QTest::newRow("back in winter") << utc(2026, 1, 5, 8, 0, 0, 0);
    QTest::newRow("long ago") << utc(1950, 6, 1, 0, 0, 0, 0);
    QTest::newRow("far ahead") << utc(2090, 8, 1, 0, 0, 0, 0);
    QTest::newRow("now") << QDateTime::currentDateTimeUtc();
}

void TestLocalTime::asTheCLibrary()
{
    QFETCH(QDateTime, utc);
    const QDateTime ours = LocalTime::at(utc.toMSecsSinceEpoch());
    const QDateTime library = QDateTime::fromMSecsSinceEpoch(utc.toMSecsSinceEpoch(), Qt::LocalTime);
    QCOMPARE(ours.date(), library.date());
    QCOMPARE(ours.time(), library.time());
    QCOMPARE(ours.offsetFromUtc(), library.offsetFromUtc());
    QCOMPARE(ours.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
}

QTEST_APPLESS_MAIN(TestLocalTime)
#include "tst_localtime.moc"
