/*
 * Checks how an AddressRule reads an address typed by the user and how it explains itself in
 * words. Three rules are run against the rows: one for IP addresses, one that also takes localhost
 * and needs a port, and one for any host name. A row gives the text and its normal form as
 * HOST:PORT, or nothing when the rule must refuse it.
 */
#include "core/AddressRule.h"

#include <QTest>

using Hosts = AddressRule::Hosts;
using namespace Qt::StringLiterals;

// Lets a rule be a column of the test table, since QTest stores the cells by their metatype.
Q_DECLARE_METATYPE(AddressRule)

class TestAddressRule : public QObject
{
    Q_OBJECT

private slots:
    void addressIsRead_data();
    void addressIsRead();
    void ruleIsExplained();
};

void TestAddressRule::addressIsRead_data()
{
    QTest::addColumn<AddressRule>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // HOST:PORT, or empty when refused

    // The second value is the port used when none is given; std::nullopt makes the port a duty,
    // and the true in the next rule allows port 0.
    const AddressRule dns{Hosts::IpAddress, 53};
    const AddressRule listen{Hosts::IpAddressOrLocalhost, std::nullopt, true};
    const AddressRule whois{Hosts::AnyHost, 43};

    QTest::newRow("IPv4") << dns << u"192.0.2.7"_s << u"192.0.2.7:53"_s;
    QTest::newRow("IPv4 and port") << dns << u"192.0.2.7:5353"_s << u"192.0.2.7:5353"_s;
    // Without brackets all colons belong to the address, so no port can follow and 53 is filled
    // in. The normal form adds the brackets.
    QTest::newRow("IPv6 without brackets") << dns << u"::1"_s << u"[::1]:53"_s;
    QTest::newRow("IPv6 and port") << whois << u"[2001:db8::1]:4343"_s << u"[2001:db8::1]:4343"_s;
    QTest::newRow("host name") << whois << u"whois.example"_s << u"whois.example:43"_s;
    QTest::newRow("host name in capitals") << whois << u"WHOIS.Example:43"_s << u"whois.example:43"_s;
    // Comes back as an IP address, so the caller has no name to look up.
    QTest::newRow("localhost") << listen << u"localhost:8080"_s << u"127.0.0.1:8080"_s;
    QTest::newRow("a free port where one listens") << listen << u"127.0.0.1:0"_s << u"127.0.0.1:0"_s;

    QTest::newRow("host name for an address") << dns << u"dns.example"_s << QString();
    QTest::newRow("localhost for an address") << dns << u"localhost"_s << QString();
    QTest::newRow("host name for an address or localhost") << listen << u"checks.example:8080"_s << QString();
    QTest::newRow("no port where one is needed") << listen << u"127.0.0.1"_s << QString();
    // Port 0 means "any free one" to a listener, but nothing can be reached there.
    QTest::newRow("port 0 where one asks") << whois << u"127.0.0.1:0"_s << QString();
    QTest::newRow("port too large") << whois << u"whois.example:65536"_s << QString();
    QTest::newRow("port with a sign") << whois << u"whois.example:+43"_s << QString();
    QTest::newRow("empty port") << whois << u"whois.example:"_s << QString();
    QTest::newRow("short IPv4") << whois << u"127.1:43"_s << QString();
    // 127 * 16777216 + 1, the number some readers take for 127.0.0.1. This rule accepts host
    // names, so the text must not pass as one either.
    QTest::newRow("IPv4 as one number") << whois << u"2130706433"_s << QString();
    QTest::newRow("IPv4 in hexadecimal") << whois << u"0x7f.0.0.1"_s << QString();
    // 8.0.0.1 to a reader that takes a leading zero for octal.
    QTest::newRow("IPv4 with a leading zero") << whois << u"010.0.0.1"_s << QString();
    QTest::newRow("IPv4 with a dot at the end") << whois << u"127.0.0.1."_s << QString();
    // %31 is the digit 1, so decoding would turn this into a.1, a name with a number as its last
    // part.
    QTest::newRow("a number, percent-encoded") << whois << u"a.%31"_s << QString();
    QTest::newRow("octet too large") << dns << u"192.0.2.256"_s << QString();
    // Brackets are for IPv6 alone.
    QTest::newRow("IPv4 in brackets") << dns << u"[192.0.2.7]:53"_s << QString();
    QTest::newRow("bracket left open") << dns << u"[::1:53"_s << QString();
    QTest::newRow("port without colon") << dns << u"[::1]53"_s << QString();
    QTest::newRow("path") << whois << u"whois.example/x"_s << QString();
    QTest::newRow("user") << whois << u"u@whois.example:43"_s << QString();
    QTest::newRow("empty user") << whois << u"@07"_s << QString();
    QTest::newRow("blank") << whois << u"whois example"_s << QString();
    QTest::newRow("empty") << whois << QString() << QString();
}

void TestAddressRule::addressIsRead()
{
    QFETCH(AddressRule, rule);
    QFETCH(QString, text);
    QFETCH(QString, read);
    const std::optional<HostPort> address = rule.read(text);
    // A refusal becomes an empty text, so one comparison covers both outcomes.
    QCOMPARE(address ? address->text() : QString(), read);
}

// The sentence is put together from the rule's parts: the hosts allowed, whether a port may be
// left out and which one then counts, and whether the range starts at 0 or 1. A change to the
// wording has to be made in both texts.
void TestAddressRule::ruleIsExplained()
{
    QCOMPARE(AddressRule({Hosts::IpAddress, 53}).explained(),
             u"Adresse: IP-Adresse, wahlweise mit Port (IP[:PORT], IPv6 als [IP]:PORT), Port 1 bis 65535, ohne "
             "Angabe 53; IPv4 nur als vier Zahlen mit Punkten, etwa 127.0.0.1."_s);
    QCOMPARE(AddressRule({Hosts::IpAddressOrLocalhost, std::nullopt, true}).explained(),
             u"Adresse: IP-Adresse oder localhost, mit Port (IP:PORT, IPv6 als [IP]:PORT), Port 0 (ein freier) bis "
             "65535; IPv4 nur als vier Zahlen mit Punkten, etwa 127.0.0.1."_s);
}

QTEST_APPLESS_MAIN(TestAddressRule)
#include "tst_addressrule.moc"
