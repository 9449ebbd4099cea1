/*
 * Feeds canned WHOIS replies to WhoisReply and checks two questions put to it: whether the lines
 * of a pattern are all in the reply, and which domain names the given fields hold. Each question
 * has a table of rows in a function ending in _data, which QTest runs before the test function of
 * the same name, so a new case needs only a new row. Rows share no state, since each builds its
 * own WhoisReply.
 */
#include "service/lookup/WhoisReply.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Registries vary blanks, case and line ends; a text that is there must be found
// however it is spelt, and a line must be matched whole.
class TestWhoisReply : public QObject
{
    Q_OBJECT

private slots:
    void hasLines_data();
    void hasLines();
    void namesIn_data();
    void namesIn();
};

void TestWhoisReply::hasLines_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("found");

    QTest::newRow("as written") << "Status: free\n"_ba << u"Status: free"_s << true;
    QTest::newRow("blanks and case around the colon") << "  STATUS  :free  \n"_ba << u"Status: free"_s << true;
    QTest::newRow("line ends CRLF") << "Domain: a.de\r\nStatus: free\r\n"_ba << u"Status: free"_s << true;
    // The test puts a.de in for %1 and the reply has A.DE, so the name must be filled in first and
    // then compared without regard to case.
    QTest::newRow("name put in, any case") << "No match for \"A.DE\".\n"_ba << u"No match for \"%1\"."_s << true;
    QTest::newRow("only part of a line") << "Status: free soon\n"_ba << u"Status: free"_s << false;
    QTest::newRow("every line of the pattern") << "Domain: a.de\nStatus: free\n"_ba
                                               << u"Domain: %1\nStatus: free"_s << true;
    QTest::newRow("one line of the pattern missing") << "Status: free\n"_ba << u"Domain: %1\nStatus: free"_s
                                                     << false;
    // A key with nothing after its colon takes the indented line below it as its value, so this
    // reads as "Domain: a.de".
    QTest::newRow("value indented below its key") << "Domain:\n    a.de\n"_ba << u"Domain: %1"_s << true;
    // Here the second line is not indented and so is a key of its own. Joined to the first it
    // would match the pattern by mistake.
    QTest::newRow("next key is no value") << "Domain:\nStatus: free\n"_ba << u"Domain: Status: free"_s << false;
}

void TestWhoisReply::hasLines()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, pattern);
    QFETCH(bool, found);
    // The view passed to hasLines does not own its bytes, so the array needs a name to outlive the
    // call. Patterns in the rows must keep to Latin-1, or this conversion loses characters.
    const QByteArray latin1 = pattern.toLatin1();
    QCOMPARE(WhoisReply(reply).hasLines(QLatin1StringView(latin1), u"a.de"_s), found);
}

void TestWhoisReply::namesIn_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("one field") << "Domain Name: EXAMPLE.ORG\n"_ba << QStringList{u"example.org"_s};
    QTest::newRow("words after the name") << "Domain Name: example.org NOT FOUND\n"_ba
                                          << QStringList{u"example.org"_s};
    QTest::newRow("trailing dot") << "Domain Name: example.org.\n"_ba << QStringList{u"example.org"_s};
    // The spelt name is turned into its ACE form, so both fields give the same text. The duplicate
    // stays in the list.
    QTest::newRow("spelt and ACE") << "Domain: müller.de\nDomain-Ace: xn--mller-kva.de\n"_ba
                                   << QStringList{u"xn--mller-kva.de"_s, u"xn--mller-kva.de"_s};
    QTest::newRow("indented below its key") << "Domain:\n  example.as\n"_ba << QStringList{u"example.as"_s};
    // The name server's host lies under example.org, but its key is not among the fields asked
    // for, so it must not count as a name.
    QTest::newRow("other fields") << "Registrar: Example Registrar\nName Server: ns1.example.org\n"_ba
                                  << QStringList{};
    QTest::newRow("empty field") << "Domain Name:\nStatus: free\n"_ba << QStringList{};
}

void TestWhoisReply::namesIn()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, names);
    const QList<QLatin1StringView> fields{QLatin1StringView("Domain Name"), QLatin1StringView("Domain"),
                                          QLatin1StringView("Domain-Ace")};
    QCOMPARE(WhoisReply(reply).namesIn(fields), names);
}

QTEST_APPLESS_MAIN(TestWhoisReply)
#include "tst_whoisreply.moc"
