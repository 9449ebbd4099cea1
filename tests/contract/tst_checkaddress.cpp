/*
 * Checks how CheckAddress turns a server setting into the address of a check, and how it appends
 * the user's entry to that. The first two tests share one pattern: a setting goes through
 * fromServerAddress(), without and with a default port, and is either refused or yields the base
 * address up to "domain=". The last test takes an accepted address, appends entries with
 * forEntry() and reads the result back as a server would.
 */
#include "contract/CheckAddress.h"

#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

class TestCheckAddress : public QObject
{
    Q_OBJECT

private slots:
    void serverAddress_data();
    void serverAddress();
    void defaultPort_data();
    void defaultPort();
    void entryCannotChangeTheRequest_data();
    void entryCannotChangeTheRequest();
};

void TestCheckAddress::serverAddress_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("base"); // empty: refused

    const QString path = u"/cgi-bin/avelin/avelin.cgi?domain="_s;
    QTest::newRow("host") << u"check.example"_s << u"http://check.example"_s + path;
    QTest::newRow("host and port") << u"127.0.0.1:8080"_s << u"http://127.0.0.1:8080"_s + path;
    QTest::newRow("upper case host") << u"Check.Example"_s << u"http://check.example"_s + path;
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("IPv6") << u"[::1]:81"_s << u"http://[::1]:81"_s + path;
    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("with path") << u"evil.example/x?"_s << u""_s;
    QTest::newRow("user info") << u"user@evil.example"_s << u""_s;
    // As avelin-server prints it, or a start of that.
    QTest::newRow("scheme") << u"http://127.0.0.1:28173"_s << u"http://127.0.0.1:28173"_s + path;
    QTest::newRow("scheme and slash") << u"HTTP://check.example/"_s << u"http://check.example"_s + path;
    // The setting may already be the full base address; the path is then not appended a second
    // time.
    QTest::newRow("printed address") << u"http://127.0.0.1:28173"_s + path << u"http://127.0.0.1:28173"_s + path;
    QTest::newRow("localhost") << u"localhost:28173"_s << u"http://localhost:28173"_s + path;
    QTest::newRow("other scheme") << u"https://check.example"_s << u""_s;
    // A path is accepted just when it is the service's own or, as in the rows above, a lone slash.
    QTest::newRow("other path") << u"http://check.example/cgi-bin/other.cgi"_s << u""_s;
    QTest::newRow("scheme only") << u"http://"_s << u""_s;
    // Ports end at 65535.
    QTest::newRow("bad port") << u"check.example:99999"_s << u""_s;
    QTest::newRow("blank") << u"check example"_s << u""_s;
}

void TestCheckAddress::serverAddress()
{
    QFETCH(QString, setting);
    QFETCH(QString, base);
    const auto address = CheckAddress::fromServerAddress(setting);
    // An empty base in the row means refusal, and the address is read only after success, as there
    // is none otherwise.
    QCOMPARE(address.isOk(), !base.isEmpty());
    if (address)
        QCOMPARE(address->baseAddress(), base);
}

// avelin-check's --server: a host alone is avelin-server on its own port.
void TestCheckAddress::defaultPort_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("base");

    const QString path = u"/cgi-bin/avelin/avelin.cgi?domain="_s;
    QTest::newRow("host") << u"check.example"_s << u"http://check.example:8080"_s + path;
    QTest::newRow("localhost") << u"localhost"_s << u"http://localhost:8080"_s + path;
    QTest::newRow("IPv6") << u"[::1]"_s << u"http://[::1]:8080"_s + path;
    QTest::newRow("a port of its own") << u"127.0.0.1:9000"_s << u"http://127.0.0.1:9000"_s + path;
    // With a scheme written out, the default port is not added: the address stays without one,
    // which means 80 for http.
    QTest::newRow("web address: the scheme's") << u"http://check.example"_s << u"http://check.example"_s + path;
    QTest::newRow("web address with a port") << u"http://127.0.0.1:9000/"_s << u"http://127.0.0.1:9000"_s + path;
    QTest::newRow("with path") << u"evil.example/x?"_s << u""_s;
}

void TestCheckAddress::defaultPort()
{
    QFETCH(QString, setting);
    QFETCH(QString, base);
    // The second argument fills in for a missing port and does not replace one that is given, as
    // the row with port 9000 shows.
    const auto address = CheckAddress::fromServerAddress(setting, 8080);
    QCOMPARE(address.isOk(), !base.isEmpty());
    if (address)
        QCOMPARE(address->baseAddress(), base);
}

void TestCheckAddress::entryCannotChangeTheRequest_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("plain") << u"example.de"_s << u"example.de"_s;
    // Left as they are, & and = would start a second parameter, and the server might check b.de
    // instead.
    QTest::newRow("second parameter") << u"a.de&domain=b.de"_s << u"a.de%26domain%3Db.de"_s;
    QTest::newRow("fragment") << u"a.de#free.htm"_s << u"a.de%23free.htm"_s;
    // The percent sign itself is encoded, so %2e arrives as these three characters and does not
    // become a dot.
    QTest::newRow("percent") << u"a%2e.de"_s << u"a%252e.de"_s;
    QTest::newRow("blanks") << u" a .de "_s << u"%20a%20.de%20"_s;
    // Encoded byte by byte from UTF-8, where ü takes two bytes, C3 and BC.
    QTest::newRow("umlaut") << u"müller.de"_s << u"m%C3%BCller.de"_s;
    QTest::newRow("line break") << u"a\nb"_s << u"a%0Ab"_s;
}

void TestCheckAddress::entryCannotChangeTheRequest()
{
    QFETCH(QString, entry);
    QFETCH(QString, encoded);

    // Used without a check for success, as the "host" row above already requires this setting to
    // be accepted.
    const auto checkAddress = CheckAddress::fromServerAddress(u"check.example"_s);
    const QString address = checkAddress->forEntry(entry);
    QCOMPARE(address, checkAddress->baseAddress() + encoded);

    // What the server decodes is the very entry, and nothing else arrives.
    const QUrl url(address, QUrl::StrictMode);
    // StrictMode repairs nothing, so a character left unencoded by mistake makes the address
    // invalid here and is not quietly corrected.
    QVERIFY(url.isValid());
    QCOMPARE(url.path(), u"/cgi-bin/avelin/avelin.cgi"_s);
    QVERIFY(!url.hasFragment());
    const QUrlQuery query(url);
    // A single parameter, even for the entry that contains "&domain=".
    QCOMPARE(query.queryItems().size(), 1);
    QCOMPARE(query.queryItemValue(u"domain"_s, QUrl::FullyDecoded), entry);
}

QTEST_APPLESS_MAIN(TestCheckAddress)
#include "tst_checkaddress.moc"
