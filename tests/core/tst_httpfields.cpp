/*
 * Checks the readers for values in HTTP header fields: plain numbers, Retry-After, comma-separated
 * lists and tokens. Each test compares one row with the result of a static function, with no
 * connection or shared state involved. Several rows hold the limits of the number types, where the
 * readers differ: a waiting time too large to store is cut to the largest value, while a length is
 * refused.
 */
#include "core/HttpFields.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <chrono>
#include <limits>

using namespace std::chrono_literals;

using Seconds = std::optional<qint64>;

class TestHttpFields : public QObject
{
    Q_OBJECT

private slots:
    void numbersAreRead_data();
    void numbersAreRead();
    void retryAfterIsRead_data();
    void retryAfterIsRead();
    void listsAreRead_data();
    void listsAreRead();
    void tokensAreKnown_data();
    void tokensAreKnown();
};

void TestHttpFields::numbersAreRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Seconds>("deltaSeconds");
    QTest::addColumn<Seconds>("length");

    // 9223372036854775807, the value at which deltaSeconds() stops.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("digits") << QByteArray("120") << Seconds(120) << Seconds(120);
    QTest::newRow("zero") << QByteArray("0") << Seconds(0) << Seconds(0);
    QTest::newRow("leading zeros") << QByteArray("007") << Seconds(7) << Seconds(7);
    // delta-seconds is 1*DIGIT: what a number parser would also take is no such number.
    QTest::newRow("plus sign") << QByteArray("+5") << Seconds() << Seconds();
    QTest::newRow("minus sign") << QByteArray("-5") << Seconds() << Seconds();
    QTest::newRow("blank inside") << QByteArray("1 2") << Seconds() << Seconds();
    // The number readers do not trim; retryAfter() does, as its own row with blanks shows.
    QTest::newRow("blanks around") << QByteArray(" 5") << Seconds() << Seconds();
    QTest::newRow("fraction") << QByteArray("1.5") << Seconds() << Seconds();
    QTest::newRow("hexadecimal") << QByteArray("0x10") << Seconds() << Seconds();
    QTest::newRow("empty") << QByteArray() << Seconds() << Seconds();
    // One below the limit, so a correct result here cannot come from cutting a larger number down
    // to the limit.
    QTest::newRow("the most a qint64 holds but one") << QByteArray("9223372036854775806")
                                                     << Seconds(largest - 1) << Seconds(largest - 1);
    // For a waiting time "very long" is close enough, but a length cut to another value would be a
    // wrong length, so there is none.
    QTest::newRow("more than a qint64 holds") << QByteArray("99999999999999999999") << Seconds(largest)
                                              << Seconds();
}

void TestHttpFields::numbersAreRead()
{
    QFETCH(QByteArray, text);
    QFETCH(Seconds, deltaSeconds);
    QFETCH(Seconds, length);
    QCOMPARE(HttpFields::deltaSeconds(text), deltaSeconds);
    QCOMPARE(HttpFields::length(text), length);
}

void TestHttpFields::retryAfterIsRead_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<std::optional<std::chrono::seconds>>("seconds");

    const std::optional<std::chrono::seconds> none;
    QTest::newRow("seconds") << QByteArray("120") << std::optional(120s);
    QTest::newRow("blanks around") << QByteArray(" 7 ") << std::optional(7s);
    // The reference time in the test is 07:28:00, so 07:29:30 is 90 seconds away.
    QTest::newRow("date") << QByteArray("Wed, 21 Oct 2015 07:29:30 GMT") << std::optional(90s);
    // A moment already past means no wait, not a negative one.
    QTest::newRow("date gone by") << QByteArray("Wed, 21 Oct 2015 07:00:00 GMT") << std::optional(0s);
    // Fits as seconds, but not as milliseconds: times 1000 it is 9.3e18, more than the 9.22e18 a
    // qint64 holds. The reader must hand it on unchanged, and whoever converts it has to mind the
    // limit.
    QTest::newRow("beyond any pause") << QByteArray("9300000000000000")
                                      << std::optional(std::chrono::seconds(9300000000000000));
    QTest::newRow("more digits than a number holds") << QByteArray("99999999999999999999")
                                                     << std::optional(std::chrono::seconds::max());
    // Neither digits nor a date, so there is no value at all, unlike the zero for a date gone by.
    QTest::newRow("negative") << QByteArray("-5") << none;
    // delay-seconds is digits only, as max-age's delta-seconds are.
    QTest::newRow("plus sign") << QByteArray("+5") << none;
    QTest::newRow("words") << QByteArray("soon") << none;
    QTest::newRow("missing") << QByteArray() << none;
}

void TestHttpFields::retryAfterIsRead()
{
    QFETCH(QByteArray, value);
    QFETCH(std::optional<std::chrono::seconds>, seconds);
    // A fixed "now" is passed in, so the date rows do not depend on the clock of the machine.
    const QDateTime now(QDate(2015, 10, 21), QTime(7, 28), QTimeZone::utc());
    QCOMPARE(HttpFields::retryAfter(value, now), seconds);
}

void TestHttpFields::listsAreRead_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("members");

    QTest::newRow("one") << QByteArrayList{"close"} << QByteArrayList{"close"};
    // Blanks and tabs around a member are dropped, and the order is kept.
    QTest::newRow("blanks around") << QByteArrayList{" gzip ,\tchunked "} << QByteArrayList{"gzip", "chunked"};
    QTest::newRow("empty members") << QByteArrayList{",chunked,,"} << QByteArrayList{"chunked"};
    // Several lines of one field count as a single list, in the order they came.
    QTest::newRow("on two field lines") << QByteArrayList{"gzip", "chunked"} << QByteArrayList{"gzip", "chunked"};
    // An empty line gives an empty list, not a list with one empty member.
    QTest::newRow("nothing") << QByteArrayList{""} << QByteArrayList{};
}

void TestHttpFields::listsAreRead()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArrayList, members);
    QCOMPARE(HttpFields::listOf(lines), members);
}

void TestHttpFields::tokensAreKnown_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("token");

    QTest::newRow("method") << QByteArray("GET") << true;
    QTest::newRow("field name") << QByteArray("Content-Length") << true;
    // These signs are all allowed in a token beside letters and digits.
    QTest::newRow("punctuation") << QByteArray("!#$%&'*+-.^_`|~") << true;
    QTest::newRow("blank") << QByteArray("Content Length") << false;
    QTest::newRow("colon") << QByteArray("Host:") << false;
    QTest::newRow("quote") << QByteArray("\"a\"") << false;
    // The literal is split because e is a hexadecimal digit too: written together, \x9fe would be
    // read as one escape too large for a char.
    QTest::newRow("beyond ASCII") << QByteArray("Gr\xc3\xb6\xc3\x9f" "e") << false;
    // A token needs at least one character, so a loop that merely finds no bad one is not enough.
    QTest::newRow("empty") << QByteArray() << false;
}

void TestHttpFields::tokensAreKnown()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, token);
    QCOMPARE(HttpFields::isToken(text), token);
}

// Runs without an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestHttpFields)
#include "tst_httpfields.moc"
