/*
 * Feeds a table of addresses to SafeOrigin::isSafe() and compares each answer with the bool in its
 * row. The rows expect true for https with a host, and for plain http only where the host is
 * localhost or a loopback address.
 */
#include "net/SafeOrigin.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Which servers nobody on the way can answer for.
class TestSafeOrigin : public QObject
{
    Q_OBJECT

private slots:
    void safeUrls_data();
    void safeUrls();
};

void TestSafeOrigin::safeUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("safe");

    QTest::newRow("https") << u"https://rdap.example/"_s << true;
    QTest::newRow("https with port") << u"https://rdap.example:8443/rdap/"_s << true;
    QTest::newRow("http elsewhere") << u"http://rdap.example/"_s << false;
    QTest::newRow("http localhost") << u"http://localhost:8080/"_s << true;
    QTest::newRow("http LOCALHOST") << u"http://LOCALHOST/"_s << true;
    QTest::newRow("http 127.0.0.1") << u"http://127.0.0.1:1/"_s << true;
    QTest::newRow("http 127.8.9.10") << u"http://127.8.9.10/"_s << true;
    QTest::newRow("http ::1") << u"http://[::1]:80/"_s << true;
    QTest::newRow("http ::ffff:127.0.0.1") << u"http://[::ffff:127.0.0.1]/"_s << true;
    QTest::newRow("http 128.0.0.1") << u"http://128.0.0.1/"_s << false;
    QTest::newRow("http 10.0.0.1") << u"http://10.0.0.1/"_s << false;
    // Comparing only the beginning of the host would let this row and the next pass, though both
    // are ordinary DNS names.
    QTest::newRow("http a name under localhost") << u"http://localhost.example/"_s << false;
    QTest::newRow("http a name beginning 127") << u"http://127.0.0.1.example/"_s << false;
    QTest::newRow("ftp localhost") << u"ftp://localhost/"_s << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("no host") << u"https:///rdap/"_s << false;
    QTest::newRow("not a URL") << u"https://[::1/"_s << false;
}

void TestSafeOrigin::safeUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, safe);
    // Strict parsing leaves the unclosed bracket of the last row an invalid QUrl instead of trying
    // to mend it.
    QCOMPARE(SafeOrigin::isSafe(QUrl(url, QUrl::StrictMode)), safe);
}

QTEST_APPLESS_MAIN(TestSafeOrigin)
#include "tst_safeorigin.moc"
