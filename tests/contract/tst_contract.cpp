// What the window and the service must agree on, read from the tables both use.
#include "contract/AnswerReason.h"
#include "contract/CheckRequest.h"
#include "contract/ResultPage.h"
#include "contract/Suffixes.h"
#include "contract/CheckAddress.h"
#include "service/CheckServer.h"
#include "service/registry/DomainName.h"
#include "service/registry/RegistryData.h"
#include "service/registry/WhoisTable.h"

#include <QTest>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestContract : public QObject
{
    Q_OBJECT

private slots:
    void eachPageIsItsOwnAnswer();
    void everySupportedSuffixHasItsRegistry();
    void serviceReadsTheEntryTheWindowSends_data();
    void serviceReadsTheEntryTheWindowSends();
    void reasonHeaderIsOneSafeValue_data();
    void reasonHeaderIsOneSafeValue();
};

// The window and avelin-check take each page on the service's own server for its
// answer, and only that one; the check address itself is none.
void TestContract::eachPageIsItsOwnAnswer()
{
    const CheckAddress service = *CheckAddress::fromServerAddress(QStringLiteral("127.0.0.1:8080"));
    for (const ResultPage& page : resultPages) {
        const QUrl address(QStringLiteral("http://127.0.0.1:8080") + QString::fromLatin1(page.path()));
        QCOMPARE(service.answerAt(address), std::optional(page.answer));
    }
    QCOMPARE(service.answerAt(QUrl(service.forEntry(QStringLiteral("free.htm")))), std::nullopt);
}

void TestContract::everySupportedSuffixHasItsRegistry()
{
    const QStringList& supported = Suffixes::all();
    QCOMPARE(supported.size(), 10);
    // Each with an RDAP server and a canary, and a recorded WHOIS reading but for .info,
    // whose registry has retired its WHOIS.
    for (const QString& suffix : supported) {
        const TldRecord* tld = RegistryData::shipped()->find(suffix);
        QVERIFY2(tld && !tld->rdapBase.isEmpty() && !tld->canary.isEmpty(), qPrintable(suffix));
        QCOMPARE(WhoisTable::find(suffix) != nullptr, suffix != u"info");
    }
}

void TestContract::serviceReadsTheEntryTheWindowSends_data()
{
    QTest::addColumn<QString>("entry");

    QTest::newRow("plain") << u"example.de"_s;
    QTest::newRow("umlaut, capitals") << u"MÜLLER.de"_s;
    QTest::newRow("query characters") << u"a&domain=b.de#c"_s;
    QTest::newRow("percent and blank") << u"a%41 b.de"_s;
    QTest::newRow("unknown suffix") << u"example.fr"_s;
}

void TestContract::serviceReadsTheEntryTheWindowSends()
{
    QFETCH(QString, entry);

    const QUrl sent(CheckAddress::fromServerAddress(u"127.0.0.1"_s)->forEntry(entry), QUrl::StrictMode);
    QCOMPARE(sent.path(), QString(CheckRequest::path));
    const DomainName read = CheckServer::requestedName(sent);
    const DomainName typed(entry);
    QCOMPARE(read.rejection(), typed.rejection());
    QCOMPARE(read.ace(), typed.ace());
}

// Whatever a registry put into the words the service passes on, the header stays one
// printable value that cannot end the header block or add a field, and reads back as one line.
void TestContract::reasonHeaderIsOneSafeValue_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("plain") << u"rdap.denic.de:443: HTTP 500"_s << u"rdap.denic.de:443: HTTP 500"_s;
    QTest::newRow("umlaut") << u"whois.denic.de:43: Name nicht auflösbar"_s
                            << u"whois.denic.de:43: Name nicht auflösbar"_s;
    QTest::newRow("line ends and a field") << u"HTTP 302\r\nSet-Cookie: a=b\r\n\r\n<html>"_s
                                           << u"HTTP 302  Set-Cookie: a=b    <html>"_s;
    QTest::newRow("percent of its own") << u"100%25 sicher"_s << u"100%25 sicher"_s;
    QTest::newRow("blanks at the ends, tab, NUL") << u"  a\tb\u0000c  "_s << u"a b c"_s;
}

void TestContract::reasonHeaderIsOneSafeValue()
{
    QFETCH(QString, reason);
    QFETCH(QString, readBack);
    const QByteArray value = AnswerReasons::toHeader(reason);
    QVERIFY2(std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= 0x20 && c < 0x7f; }),
             value.constData());
    QVERIFY(!value.startsWith(' ') && !value.endsWith(' '));
    QCOMPARE(AnswerReasons::fromHeader(value), readBack);
}

QTEST_APPLESS_MAIN(TestContract)
#include "tst_contract.moc"
