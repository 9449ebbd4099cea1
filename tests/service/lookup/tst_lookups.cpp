/*
 * Checks what a lookup concludes from the replies of RDAP and WHOIS servers, what it sends to
 * them, and how long a daily limit lasts. The broadest test goes all the way: fake registries are
 * set up for one suffix, a CheckServer runs against them, and a client asks it for a name and
 * compares the page it is led to. The tests of the request forms start one step further in, at
 * LiveRegistry, and look at what the fakes received. The rest call the judging functions directly,
 * with no server at all. One rule runs through the tables: a name is called free only on clear
 * evidence, and whatever is broken, contradictory or about another name ends as unknown.
 */
#include "service/CheckServer.h"
#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "service/lookup/RdapLookup.h"
#include "service/registry/WhoisTable.h"
#include "tests/service/FakeRegistries.h"
#include "tests/service/ServiceClient.h"

#include <QTest>
#include <QTimeZone>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

Q_DECLARE_METATYPE(std::optional<std::chrono::seconds>)

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void lookupLeadsToPage_data();
    void lookupLeadsToPage();
    void notFoundCountsByItsBody_data();
    void notFoundCountsByItsBody();
    void whoisReplyNamesTheDomain_data();
    void whoisReplyNamesTheDomain();
    void rdapRequestForm();
    void whoisQueryForm_data();
    void whoisQueryForm();
    void dailyLimitEndsAtTheServersMidnight_data();
    void dailyLimitEndsAtTheServersMidnight();
};

// "beispiel.<suffix>" against one registry that behaves as the row says.
void TestLookups::lookupLeadsToPage_data()
{
    // The last two columns count the requests each server got. They show which source decided,
    // which the page alone can't tell.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<Whois>("whois");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("rdapAsked"); // -1: not counted
    QTest::addColumn<int>("whoisAsked");

    const QString free = QStringLiteral("free.htm");
    const QString registered = QStringLiteral("registered.htm");
    const QString unknown = QStringLiteral("unbekannt.htm");
    // %1 stands for the name asked for. The last line belongs to no finding and must not disturb
    // the reading.
    const QByteArray noMatch("No match for \"%1\".\r\n>>> Last update of whois database <<<\r\n");
    const QByteArray domainName("Domain Name: %1\r\nRegistrar: Beispiel GmbH\r\n");

    // RDAP decides alone when it is clear, and hands over to WHOIS when not.
    QTest::newRow("RDAP 404") << "com" << Rdap::NotFound << Whois::Reply << domainName << free << 1 << 0;
    // WHOIS would say the opposite here, so the registered page and the count of 0 both show that
    // RDAP decided alone.
    QTest::newRow("RDAP domain object") << "com" << Rdap::Domain << Whois::Reply << noMatch << registered
                                        << 1 << 0;
    // The info rows have no WHOIS server to fall back on, so an unclear RDAP reply shows up
    // undisguised as unknown.
    QTest::newRow("RDAP object of another name") << "info" << Rdap::OtherDomain << Whois::Absent
                                                 << QByteArray() << unknown << 1 << 0;
    QTest::newRow("RDAP 200 HTML") << "info" << Rdap::NotRdap << Whois::Absent << QByteArray() << unknown
                                   << 1 << 0;
    QTest::newRow("RDAP 400") << "info" << Rdap::BadRequest << Whois::Absent << QByteArray() << unknown
                              << 1 << 0;
    // Asked once only: a redirect that leads to another server is not followed.
    QTest::newRow("RDAP redirect to another server") << "info" << Rdap::Redirect << Whois::Absent
                                                     << QByteArray() << unknown << 1 << 0;
    // Two requests, the first and the one it was redirected to. The 404 at the end then counts as
    // usual.
    QTest::newRow("RDAP redirect on its own server") << "info" << Rdap::RedirectHere << Whois::Absent
                                                     << QByteArray() << free << 2 << 0;
    QTest::newRow("RDAP 500") << "info" << Rdap::ServerError << Whois::Absent << QByteArray() << unknown
                              << 1 << 0;
    // A 404 counts only as RDAP's own.
    QTest::newRow("RDAP HTML 404") << "info" << Rdap::HtmlNotFound << Whois::Absent << QByteArray() << unknown
                                   << 1 << 0;
    // The status says not found and the body describes the domain. Such a contradiction settles
    // nothing.
    QTest::newRow("RDAP 404 with the domain's own object")
        << "info" << Rdap::DomainNotFound << Whois::Absent << QByteArray() << unknown << 1 << 0;
    // The redirect is followed, hence 2, but the page it leads to is held to the same rule as a
    // direct reply.
    QTest::newRow("RDAP 303 on its own server to an HTML 404")
        << "info" << Rdap::RedirectHereToHtml << Whois::Absent << QByteArray() << unknown << 2 << 0;
    // The same RDAP reply as above, now with a WHOIS server to turn to: an unclear 404 is handed
    // over, not taken as final.
    QTest::newRow("RDAP HTML 404, WHOIS free") << "com" << Rdap::HtmlNotFound << Whois::Reply << noMatch << free
                                               << 1 << 1;
    // A 404 counts only when the whole reply arrived as its framing says. A request
    // may go again when its kept connection broke, so the asks are not counted.
    QTest::newRow("RDAP chunked 404 whole") << "info" << Rdap::Chunked << Whois::Absent << QByteArray() << free
                                            << 1 << 0;
    // Each of these is a 404 whose end can't be relied on. Taken at face value they would all read
    // as free, because the status line arrives before the body goes wrong.
    const std::pair<const char*, Rdap> brokenNotFound[] = {
        {"RDAP 404 ending with its connection", Rdap::UntilClose},
        {"RDAP 404 reset inside the body", Rdap::ResetMidBody},
        {"RDAP 404 shorter than its Content-Length", Rdap::ShortBody},
        {"RDAP 404 with two Content-Lengths", Rdap::TwoLengths},
        {"RDAP 404 with Content-Length and chunks", Rdap::LengthAndChunked},
        {"RDAP 404 with a bad chunk size", Rdap::BadChunk},
        {"RDAP 404 ending before its last chunk", Rdap::UnfinishedChunks},
        {"RDAP 404 gzip bomb", Rdap::CompressedBomb},
        {"RDAP 404 without end", Rdap::EndlessBody},
    };
    for (const auto& [row, behaviour] : brokenNotFound)
        QTest::newRow(row) << "info" << behaviour << Whois::Absent << QByteArray() << unknown << -1 << 0;
    // The case that matters most: a damaged 404 must not hide that the name is taken, as WHOIS
    // then says.
    QTest::newRow("RDAP 404 cut short, WHOIS registered")
        << "com" << Rdap::ShortBody << Whois::Reply << domainName << registered << -1 << 1;
    // Being throttled by RDAP does not end the lookup; WHOIS is asked within the same one.
    QTest::newRow("RDAP 429, WHOIS free") << "com" << Rdap::TooManyRequests << Whois::Reply << noMatch
                                          << free << 1 << 1;
    QTest::newRow("RDAP 500, WHOIS registered") << "org" << Rdap::ServerError << Whois::Reply << domainName
                                                << registered << 1 << 1;
    QTest::newRow("RDAP object of another name, WHOIS free")
        << "net" << Rdap::OtherDomain << Whois::Reply << noMatch << free << 1 << 1;
    // The silent server is waited for until its time is up, and only then is WHOIS asked.
    QTest::newRow("RDAP timeout, WHOIS free") << "net" << Rdap::Silent << Whois::Reply << noMatch << free
                                              << 1 << 1;
    // A request may go again when its kept connection was dropped.
    QTest::newRow("RDAP dropped, WHOIS unclear") << "biz" << Rdap::Drop << Whois::Reply
                                                 << QByteArray("Please try again later.") << unknown << -1
                                                 << 1;
    // Both servers are asked once and neither answers, yet the client still gets a page.
    QTest::newRow("RDAP and WHOIS time out") << "com" << Rdap::Silent << Whois::Silent << QByteArray()
                                             << unknown << 1 << 1;

    // Each WHOIS server's own texts.
    QTest::newRow("DENIC free") << "de" << Rdap::Absent << Whois::Reply
                                << QByteArray("Domain: %1\nStatus: free\n") << free << 0 << 1;
    // The name server line holds the name too, but the finding rests on the status, with the name
    // given in the Domain line.
    QTest::newRow("DENIC connect") << "de" << Rdap::Absent << Whois::Reply
                                   << QByteArray("Domain: %1\nNserver: ns1.%1\nStatus: connect\n")
                                   << registered << 0 << 1;
    // A status of failed still belongs to a domain that exists, so the name is not free.
    QTest::newRow("DENIC failed") << "de" << Rdap::Absent << Whois::Reply
                                  << QByteArray("Domain: %1\nStatus: failed\n") << registered << 0 << 1;
    QTest::newRow("DENIC redemptionPeriod") << "de" << Rdap::Absent << Whois::Reply
                                            << QByteArray("Domain: %1\nStatus: redemptionPeriod\n")
                                            << registered << 0 << 1;
    // The reply has neither a name nor a status. A refusal to answer must not pass for an answer.
    QTest::newRow("DENIC throttled") << "de" << Rdap::Absent << Whois::Reply
                                     << QByteArray("% Error: 55000000002 Connection refused; access "
                                                   "control limit reached. Please try again later.\n")
                                     << unknown << 0 << 1;
    // A status that is not among the known ones gives unknown, even though the name is right.
    QTest::newRow("DENIC other status") << "de" << Rdap::Absent << Whois::Reply
                                        << QByteArray("Domain: %1\nStatus: invalid\n") << unknown << 0 << 1;
    QTest::newRow("Verisign free") << "com" << Rdap::Absent << Whois::Reply << noMatch << free << 0 << 1;
    // The reply has the name in capitals and behind leading blanks; neither may matter.
    QTest::newRow("Verisign registered") << "net" << Rdap::Absent << Whois::Reply
                                         << QByteArray("   Domain Name: BEISPIEL.NET\r\n") << registered
                                         << 0 << 1;
    QTest::newRow("PIR free") << "org" << Rdap::Absent << Whois::Reply << QByteArray("NOT FOUND\n") << free
                              << 0 << 1;
    // The second text this registry uses for a free name, here with a trailing line that has to be
    // ignored.
    QTest::newRow("PIR free, Domain not found.")
        << "org" << Rdap::Absent << Whois::Reply
        << QByteArray("Domain not found.\n>>> Last update of WHOIS database: 2030-01-01T00:00:00Z <<<\n")
        << free << 0 << 1;
    // The line with the ID also begins with "Domain" and has a colon, but its value is no name.
    // Only the name field may be compared.
    QTest::newRow("PIR registered, no blank after the colon")
        << "org" << Rdap::Absent << Whois::Reply
        << QByteArray("Domain ID:D1-LROR\r\nDomain Name:BEISPIEL.ORG\r\nCreated On:01-Jan-2001\r\n")
        << registered << 0 << 1;
    QTest::newRow("PIR throttled") << "org" << Rdap::Absent << Whois::Reply
                                   << QByteArray("WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\n")
                                   << unknown << 0 << 1;
    QTest::newRow("biz free") << "biz" << Rdap::Absent << Whois::Reply
                              << QByteArray("No Data Found\r\n") << free << 0 << 1;
    QTest::newRow("biz registered") << "biz" << Rdap::Absent << Whois::Reply << domainName << registered
                                    << 0 << 1;
    QTest::newRow("ws free, No match") << "ws" << Rdap::Absent << Whois::Reply << noMatch << free << 0 << 1;
    // The full stop after the name ends the sentence and is not part of another name. Compare the
    // longer name ending in .au further down, which must not match.
    QTest::newRow("ws free, does not exist")
        << "ws" << Rdap::Absent << Whois::Reply
        << QByteArray("The queried object does not exist: %1.\nURL of the ICANN WHOIS Data Problem "
                      "Reporting System: http://wdprs.internic.net/\n")
        << free << 0 << 1;
    QTest::newRow("ws registered") << "ws" << Rdap::Absent << Whois::Reply << domainName << registered
                                   << 0 << 1;
    QTest::newRow("us free, No Data Found") << "us" << Rdap::Absent << Whois::Reply
                                            << QByteArray("No Data Found\r\n") << free << 0 << 1;
    // Here the free text carries the name itself, unlike the row before, where the bare text is
    // enough.
    QTest::newRow("us free, Not found") << "us" << Rdap::Absent << Whois::Reply
                                        << QByteArray("Not found: %1\r\n") << free << 0 << 1;
    QTest::newRow("us registered") << "us" << Rdap::Absent << Whois::Reply << domainName << registered
                                   << 0 << 1;
    // However many blanks pad the column, the value behind them is the name.
    QTest::newRow("us registered, value in a column")
        << "us" << Rdap::Absent << Whois::Reply
        << QByteArray("Domain Name:                                 BEISPIEL.US\nDomain ID:  D1-US\n")
        << registered << 0 << 1;
    QTest::newRow("ag free") << "ag" << Rdap::Absent << Whois::Reply << QByteArray("NOT FOUND\n") << free
                             << 0 << 1;
    QTest::newRow("ag free, Domain not found.")
        << "ag" << Rdap::Absent << Whois::Reply
        << QByteArray("Domain not found.\n>>> Last update of WHOIS database: 2030-01-01T00:00:00Z <<<\n")
        << free << 0 << 1;
    QTest::newRow("ag registered") << "ag" << Rdap::Absent << Whois::Reply << domainName << registered
                                   << 0 << 1;
    // Field names are matched in any case and with blanks before the colon.
    QTest::newRow("ag registered, blanks before the colon")
        << "ag" << Rdap::Absent << Whois::Reply << QByteArray("domain name  :  %1\n") << registered << 0
        << 1;
    QTest::newRow("as free") << "as" << Rdap::Absent << Whois::Reply << QByteArray("NOT FOUND\n") << free
                             << 0 << 1;
    // The field's own line is empty, so its value is looked for on the next one.
    QTest::newRow("as registered, name on its own line")
        << "as" << Rdap::Absent << Whois::Reply << QByteArray("Domain:\n     %1\n\nRegistrar:\n")
        << registered << 0 << 1;

    // Never a false "free".
    QTest::newRow("free and registered text at once")
        << "com" << Rdap::Absent << Whois::Reply << noMatch + domainName << unknown << 0 << 1;
    // "other-beispiel.com" ends in the name asked for, so a plain search for the name would
    // wrongly find it.
    QTest::newRow("registered text of another name")
        << "com" << Rdap::Absent << Whois::Reply << QByteArray("Domain Name: other-%1\r\n") << unknown << 0
        << 1;
    // The counterpart at the other end: "beispiel.com.au" begins with the name asked for.
    QTest::newRow("registered text of a longer name")
        << "com" << Rdap::Absent << Whois::Reply << QByteArray("Domain Name: %1.au\r\n") << unknown << 0
        << 1;
    QTest::newRow("DENIC free about another name")
        << "de" << Rdap::Absent << Whois::Reply << QByteArray("Domain: jemand-anders.de\nStatus: free\n")
        << unknown << 0 << 1;
    // This server's free reply counts only together with the name, whereas a bare NOT FOUND is
    // enough for org, ag and as.
    QTest::newRow("DENIC free without the name")
        << "de" << Rdap::Absent << Whois::Reply << QByteArray("Status: free\n") << unknown << 0 << 1;
    // The text fits word for word, but the quoted name is not the one asked for.
    QTest::newRow("Verisign free about another name")
        << "com" << Rdap::Absent << Whois::Reply << QByteArray("No match for \"JEMAND-ANDERS.COM\".\r\n")
        << unknown << 0 << 1;
    // The other name stands on the same line as the free text, so the line is more than the bare
    // text that counts.
    QTest::newRow("PIR free about another name")
        << "org" << Rdap::Absent << Whois::Reply << QByteArray("Domain Name: jemand-anders.org NOT FOUND\n")
        << unknown << 0 << 1;
    // The free text has a line of its own here, but a name field elsewhere in the reply speaks of
    // another domain.
    QTest::newRow("PIR free, another name in a field")
        << "org" << Rdap::Absent << Whois::Reply << QByteArray("Domain Name: jemand-anders.org\nNOT FOUND\n")
        << unknown << 0 << 1;
    // A not-found text beside the fields of a registration record, whatever the name fields say.
    QTest::newRow("PIR NOT FOUND beside a domain ID and registrar")
        << "org" << Rdap::Absent << Whois::Reply
        << QByteArray("NOT FOUND\nRegistry Domain ID: D1-LROR\nRegistrar: Beispiel GmbH\n") << unknown << 0 << 1;
    // A free name has no creation date. The field alone is enough to spoil the free text, though
    // no name is given.
    QTest::newRow("biz No Data Found beside a creation date")
        << "biz" << Rdap::Absent << Whois::Reply << QByteArray("No Data Found\r\nCreation Date: 2001-11-07\r\n")
        << unknown << 0 << 1;
    // The registrar's value is on the line below its field, so a check of the field's own line
    // would take it for empty.
    QTest::newRow("us No Data Found beside a registrar on the next line")
        << "us" << Rdap::Absent << Whois::Reply << QByteArray("No Data Found\r\nRegistrar:\r\n  Beispiel GmbH\r\n")
        << unknown << 0 << 1;
    // The free text even quotes the right name, and the expiry date still outweighs it.
    QTest::newRow("Verisign No match beside an expiry date")
        << "com" << Rdap::Absent << Whois::Reply << noMatch + "Registry Expiry Date: 2031-01-01T00:00:00Z\r\n"
        << unknown << 0 << 1;
    // Name and status are as in the free row above; the name server alone turns the answer into
    // unknown.
    QTest::newRow("DENIC free beside a name server")
        << "de" << Rdap::Absent << Whois::Reply << QByteArray("Domain: %1\nNserver: ns1.%1\nStatus: free\n")
        << unknown << 0 << 1;
    QTest::newRow("ws does not exist beside a status")
        << "ws" << Rdap::Absent << Whois::Reply
        << QByteArray("The queried object does not exist: %1.\nDomain Status: ok\n") << unknown << 0 << 1;
    // The words are there, but only as part of a longer line. The free text has to be matched as a
    // line, not searched for.
    QTest::newRow("free text inside a longer line")
        << "ag" << Rdap::Absent << Whois::Reply << QByteArray("Status: NOT FOUND IN CACHE\n") << unknown
        << 0 << 1;
    // A connection closed without a word proves nothing about the name.
    QTest::newRow("empty reply") << "com" << Rdap::Absent << Whois::Reply << QByteArray() << unknown << 0
                                 << 1;
    QTest::newRow("WHOIS timeout") << "com" << Rdap::Absent << Whois::Silent << QByteArray() << unknown
                                   << 0 << 1;
    // The server got the query before it hung up, so it is counted, in contrast to the refused
    // connection below.
    QTest::newRow("WHOIS dropped") << "com" << Rdap::Absent << Whois::Drop << QByteArray() << unknown << 0
                                   << 1;
    // No connection comes about, so no query can be counted.
    QTest::newRow("WHOIS refused") << "com" << Rdap::Absent << Whois::Refused << QByteArray() << unknown
                                   << 0 << 0;
    QTest::newRow("no server at all") << "com" << Rdap::Absent << Whois::Absent << QByteArray() << unknown
                                      << 0 << 0;
}

void TestLookups::lookupLeadsToPage()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, rdap);
    QFETCH(Whois, whois);
    QFETCH(QByteArray, reply);
    QFETCH(QString, page);
    QFETCH(int, rdapAsked);
    QFETCH(int, whoisAsked);
    Rig rig;
    // Comes before the CheckServer is made, which is given the configuration that the rig has by
    // then.
    rig.use(suffix, rdap, whois, reply);
    CheckServer server(rig.config);
    // Port 0 lets the system pick a free one, so that tests running side by side don't collide.
    // The client is told the port that was chosen.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ServiceClient client(server.serverPort());

    QCOMPARE(client.pageFor(QStringLiteral("beispiel.") + suffix), page);
    // Skipped for the rows where a broken connection may lead to a repeated request and the number
    // is not fixed. The WHOIS count below is compared for every row.
    if (rdapAsked >= 0)
        QCOMPARE(rig.rdap.requests().size(), rdapAsked);
    QCOMPARE(rig.whois.queries().size(), whoisAsked);
}

// What a reply says about "beispiel.info", by its status, Content-Type and body.
void TestLookups::notFoundCountsByItsBody_data()
{
    QTest::addColumn<int>("status");
    // A list, since a reply may carry the Content-Type field more than once or not at all.
    QTest::addColumn<QByteArrayList>("types");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Answer>("answer");

    // A complete RDAP error. The members beside errorCode must not make it look like a record of
    // the domain.
    const QByteArray error(R"({"errorCode":404,"title":"Not Found","description":["not found"],)"
                           R"("rdapConformance":["rdap_level_0"],"notices":[{"title":"Terms"}]})");
    const QByteArray domain(R"({"objectClassName":"domain","ldhName":"BEISPIEL.INFO","status":["active"]})");
    // With neither a type nor a body nothing contradicts the status, so the 404 stands.
    QTest::newRow("empty, no type") << 404 << QByteArrayList{} << QByteArray() << Answer::Free;
    QTest::newRow("empty, RDAP") << 404 << QByteArrayList{"application/rdap+json"} << QByteArray() << Answer::Free;
    QTest::newRow("error, RDAP") << 404 << QByteArrayList{"application/rdap+json"} << error << Answer::Free;
    // The type is compared without regard to case, and its parameters are left aside.
    QTest::newRow("error, JSON with charset")
        << 404 << QByteArrayList{"Application/JSON; charset=utf-8"} << error << Answer::Free;
    // The class alone describes no registered domain, so it does not cancel the matching
    // errorCode.
    QTest::newRow("error naming the class asked for")
        << 404 << QByteArrayList{"application/rdap+json"}
        << QByteArray(R"({"objectClassName":"domain","errorCode":404,"title":"Not Found"})") << Answer::Free;
    // With no type to go by, the body has to show by itself that it is RDAP's.
    QTest::newRow("error, no type") << 404 << QByteArrayList{} << error << Answer::Free;
    // The body is the very one that counts as free above; the HTML type alone rules it out.
    QTest::newRow("error as HTML") << 404 << QByteArrayList{"text/html"} << error << Answer::Unknown;
    QTest::newRow("empty, HTML") << 404 << QByteArrayList{"text/html; charset=utf-8"} << QByteArray()
                                 << Answer::Unknown;
    // One HTML type among several is enough to make the reply doubtful, whichever the others are.
    QTest::newRow("error beside HTML") << 404 << QByteArrayList{"application/json", "text/html"} << error
                                       << Answer::Unknown;
    QTest::newRow("HTML page, no type") << 404 << QByteArrayList{} << QByteArray("<html>Not Found</html>")
                                        << Answer::Unknown;
    QTest::newRow("the domain's own object") << 404 << QByteArrayList{"application/rdap+json"} << domain
                                             << Answer::Unknown;
    // The errorCode fits, but a handle belongs to a record that exists, so the two contradict each
    // other.
    QTest::newRow("error with a handle") << 404 << QByteArrayList{"application/rdap+json"}
                                         << QByteArray(R"({"errorCode":404,"handle":"D1-INFO"})")
                                         << Answer::Unknown;
    // A title is only text for people. Without the code the body doesn't confirm the status.
    QTest::newRow("JSON without errorCode") << 404 << QByteArrayList{"application/json"}
                                            << QByteArray(R"({"title":"Not Found"})") << Answer::Unknown;
    // The code has to repeat the status: 500 in the body of a 404 is a contradiction.
    QTest::newRow("another errorCode") << 404 << QByteArrayList{"application/json"}
                                       << QByteArray(R"({"errorCode":500})") << Answer::Unknown;
    // The code must be the number 404; the same digits as a string don't count.
    QTest::newRow("errorCode as text") << 404 << QByteArrayList{"application/json"}
                                       << QByteArray(R"({"errorCode":"404"})") << Answer::Unknown;
    QTest::newRow("JSON array") << 404 << QByteArrayList{"application/json"} << QByteArray("[]")
                                << Answer::Unknown;
    // The same object that made a 404 doubtful is proof of a registration when the status is 200.
    QTest::newRow("200, the domain's object") << 200 << QByteArrayList{"application/rdap+json"} << domain
                                              << Answer::Registered;
}

void TestLookups::notFoundCountsByItsBody()
{
    QFETCH(int, status);
    QFETCH(QByteArrayList, types);
    QFETCH(QByteArray, body);
    QFETCH(Answer, answer);
    CurlTransfer::Response response;
    response.status = status;
    // Marks the reply as complete, with its length known. That way the row's status, types and
    // body alone decide; replies with broken framing are covered by lookupLeadsToPage.
    response.framing = CurlTransfer::Framing::Length;
    // One field for each type, as the server would have sent them; an empty list leaves the field
    // out.
    for (const QByteArray& type : types)
        response.fields.append({QByteArrayLiteral("Content-Type"), type});
    response.body = body;
    QCOMPARE(RdapLookup::judge(response, QStringLiteral("beispiel.info")), answer);
}

// Whether the name a reply gives is the one asked, however the registry spells it.
void TestLookups::whoisReplyNamesTheDomain_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("registered");

    QTest::newRow("same name") << "beispiel.de" << QByteArray("Domain: beispiel.de\nStatus: connect\n") << true;
    QTest::newRow("upper case") << "beispiel.de" << QByteArray("Domain: BEISPIEL.DE\nStatus: connect\n")
                                << true;
    // Both lines name the same domain, once with its umlaut and once in the ACE form that the
    // lookup compares with.
    QTest::newRow("as spelt and in ACE form")
        << "müller.de" << QByteArray("Domain: müller.de\nDomain-Ace: xn--mller-kva.de\nStatus: connect\n")
        << true;
    QTest::newRow("ACE form only") << "müller.de" << QByteArray("Domain: xn--mller-kva.de\nStatus: connect\n")
                                   << true;
    // A name written with the dot of the DNS root is still the same name.
    QTest::newRow("with the root's dot") << "beispiel.de" << QByteArray("Domain: beispiel.de.\nStatus: connect\n")
                                         << true;
    QTest::newRow("another name") << "beispiel.de" << QByteArray("Domain: beispiel2.de\nStatus: connect\n")
                                  << false;
    // The ACE line fits, but the Domain line has ö where ü was asked for. One field that disagrees
    // is enough to reject the reply.
    QTest::newRow("as spelt, another name")
        << "müller.de" << QByteArray("Domain: möller.de\nDomain-Ace: xn--mller-kva.de\nStatus: connect\n")
        << false;
}

void TestLookups::whoisReplyNamesTheDomain()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, reply);
    QFETCH(bool, registered);
    const DomainName name(entry);
    // The result is used without a null check, which holds because every row's entry ends in .de
    // and the table knows that one. A row with an unlisted ending would crash here.
    const WhoisServer& denic = *WhoisTable::find(name.tld());
    // Any other reading, be it free or unclear, counts as false, so the false rows say only that
    // the name is not taken for registered.
    QCOMPARE(denic.read(reply, name.ace()) == WhoisServer::Reading::Registered, registered);
}

void TestLookups::rdapRequestForm()
{
    Rig rig;
    rig.use(QStringLiteral("de"), Rdap::Domain, Whois::Absent);
    LiveRegistry registry(rig.config);
    Answers answers;
    // Typed with a capital and an umlaut on purpose: the request must carry the lower-case ACE
    // form, as compared below.
    registry.ask(DomainName(u"Müller.de"), oneClient, answers.collect());
    // The reply comes in through the event loop, which this macro keeps running until the answer
    // is there or its time is up.
    QTRY_COMPARE(answers.list, QList{Answer::Registered});
    // Comparing the whole list also shows that there was exactly one request.
    QCOMPARE(rig.rdap.requests(), QStringList{QStringLiteral("xn--mller-kva.de")});
    // No compression asked for: a compressed body could expand without bound.
    QCOMPARE(rig.rdap.requestFields(),
             (QList<QByteArrayList>{{"application/rdap+json", "identity", "Avelin/" AVELIN_VERSION}}));
}

void TestLookups::whoisQueryForm_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("query");

    // This server takes options in front of the name. Like every query here, the line ends in CR
    // LF.
    QTest::newRow("de") << "beispiel.de" << QByteArray("-T dn,ace beispiel.de\r\n");
    // The query holds only ASCII: the name goes out in its ACE form, not as typed.
    QTest::newRow("de, umlaut") << "müller.de" << QByteArray("-T dn,ace xn--mller-kva.de\r\n");
    // The word in front asks for a domain. It is sent for com and net, but not for the suffixes in
    // the loop below.
    QTest::newRow("com") << "beispiel.com" << QByteArray("domain beispiel.com\r\n");
    QTest::newRow("net") << "beispiel.net" << QByteArray("domain beispiel.net\r\n");
    // These servers get the bare name. addRow names each row after its suffix, so a failure shows
    // which one it was.
    for (const char* suffix : {"org", "biz", "ws", "us", "ag", "as"})
        QTest::addRow("%s", suffix) << QStringLiteral("beispiel.") + QLatin1StringView(suffix)
                                    << QByteArray("beispiel.") + suffix + "\r\n";
}

void TestLookups::whoisQueryForm()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, query);
    Rig rig;
    const DomainName name(entry);
    // RDAP is absent, so the lookup has to go to WHOIS. The reply is the same for every row,
    // because only the query is looked at.
    rig.use(name.suffix(), Rdap::Absent, Whois::Reply, QByteArray("NOT FOUND"));
    LiveRegistry registry(rig.config);
    Answers answers;
    registry.ask(name, oneClient, answers.collect());
    // Waits for an answer of whatever kind; by then the query must have reached the fake server.
    QTRY_COMPARE(answers.list.size(), 1);
    QCOMPARE(rig.whois.queries(), QList{query});
}

void TestLookups::dailyLimitEndsAtTheServersMidnight_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("minutesLeft");

    // All times are given in UTC, so the rows don't depend on the zone of the machine that runs
    // them.
    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2027, month, day), QTime(hour, minute), Qt::UTC);
    };
    // 22:30 UTC is 23:30 in Amsterdam in winter, one hour ahead.
    QTest::newRow("Amsterdam in winter") << "Europe/Amsterdam"_ba << utc(1, 15, 22, 30) << qint64(30);
    // In summer the city is two hours ahead, so 21:30 UTC is again 23:30 there. An offset fixed at
    // the winter's hour would give 90 minutes.
    QTest::newRow("Amsterdam in summer") << "Europe/Amsterdam"_ba << utc(7, 15, 21, 30) << qint64(30);
    // It is 00:30 on 28 March in Amsterdam, the day the clocks go forward. The next midnight there
    // is 22:00 UTC, so 22 hours and 30 minutes are left, not 23 and 30.
    QTest::newRow("Amsterdam, a day of 23 hours") << "Europe/Amsterdam"_ba << utc(3, 27, 23, 30) << qint64(22 * 60 + 30);
    // 17:30 in New York. West of Greenwich the server's day ends after the UTC day does.
    QTest::newRow("New York") << "America/New_York"_ba << utc(1, 15, 22, 30) << qint64(6 * 60 + 30);
    // 23:30 in Tokyo, nine hours ahead, so its day ends long before the UTC day.
    QTest::newRow("Tokyo") << "Asia/Tokyo"_ba << utc(1, 15, 14, 30) << qint64(30);
    // With no midnight to go by, the limit is taken to last a full 24 hours from now, the longest
    // that an ordinary day can have left.
    QTest::newRow("no zone known: a whole day") << QByteArray() << utc(1, 15, 14, 30) << qint64(24 * 60);
    QTest::newRow("a zone this machine lacks: a whole day") << "Nowhere/Atlantis"_ba << utc(1, 15, 14, 30)
                                                            << qint64(24 * 60);
}

void TestLookups::dailyLimitEndsAtTheServersMidnight()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, now);
    QFETCH(qint64, minutesLeft);
    // A copy, so that setting the zone below leaves the table's entry as it is for the other
    // tests.
    WhoisServer server = *WhoisTable::find(u"nl"_s);
    server.dayZone = zone;
    // The time is passed in and not read from the clock, which is what makes fixed dates such as
    // the change to summer time testable.
    QCOMPARE(server.restOfDay(now), std::chrono::minutes(minutesLeft));
}

// Sets up a QCoreApplication, whose event loop the sockets and the waiting checks need; no display
// is required.
QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
