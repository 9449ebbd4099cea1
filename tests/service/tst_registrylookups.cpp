/*
 * Runs the lookup code against fake RDAP and WHOIS servers on this machine and checks what comes
 * out: the answer, its source, the page a client is sent to, and the requests that reached the
 * fakes. A test sets up a Rig first, then builds a CheckServer, LiveRegistry or RegistryClient
 * from its config, asks, and lets the event loop run until the expected state is seen. To look at
 * queues and limits, a test holds the fake's replies, counts what is in flight and then releases
 * them. A few tests skip the network and call the reply reader, the cache or the Retry-After
 * parser directly.
 */
#include "service/state/AnswerCache.h"
#include "service/CheckServer.h"
#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "service/registry/RegistryClient.h"
#include "service/lookup/RdapLookup.h"
#include "service/lookup/RegistryTable.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/FakeWhoisServer.h"
#include "tests/service/RawHttpConnection.h"
#include "tests/service/ServiceClient.h"

#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

// Qt Test stores the cells of a data table by metatype, so a type used in addColumn() and QFETCH
// has to be known as one. The macro must stand at global scope, before the anonymous namespace
// opens.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(AnswerSource)
Q_DECLARE_METATYPE(std::optional<std::chrono::seconds>)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

// The asking client for tests in which it does not matter who asks. Turns are shared out by client
// address, so lookups asked with this one wait in a single client's queue, in the order asked.
const QHostAddress oneClient(QHostAddress::LocalHost);

// Fake registries, and a configuration in which every suffix has no server at
// all unless a test gives it one of the fakes: nothing here reaches a real registry.
struct Rig
{
    // The empty values put in here mean "no server". use() and its two halves later replace them
    // by inserting under the same suffix. The config has to be complete before a service is built
    // from it, while the fakes' own fields, such as behaviour and hold, may still change during a
    // test.
    Rig()
    {
        for (const RegistryEntry& entry : RegistryTable::entries()) {
            config.rdapOverrides.insert(QString(entry.suffix), QUrl());
            config.whoisOverrides.insert(QString(entry.suffix), HostPort());
        }
        // Short, because a row with a silent server waits it out in full: with RDAP and then WHOIS
        // silent, about 2 × 250 ms. Several tests that hold or delay replies raise it, or their
        // lookups would end as timeouts.
        config.limits.lookupTimeout = 250ms;
        // Each host at its limits from the start, unless a test looks at how they adapt.
        config.limits.answersForAnotherLookup = 0;
    }

    // Sets up both protocols for one suffix. In reply, %1 stands for the name asked, so one text
    // can serve rows with different suffixes.
    void use(const QString& suffix, Rdap rdapBehaviour, Whois whoisBehaviour,
             const QByteArray& reply = QByteArray())
    {
        useRdap(suffix, rdapBehaviour);
        useWhois(suffix, whoisBehaviour, reply);
    }
    void useRdap(const QString& suffix, Rdap behaviour)
    {
        rdap.behaviour = behaviour;
        // For Absent the override keeps its empty URL, so the suffix has no RDAP server at all.
        // That is different from a server that fails, which is asked and counted.
        if (behaviour != Rdap::Absent)
            config.rdapOverrides.insert(suffix, rdap.base());
    }
    void useWhois(const QString& suffix, Whois behaviour, const QByteArray& reply = QByteArray())
    {
        whois.behaviour = behaviour;
        whois.reply = reply;
        // Refused still enters the address, so the service tries to connect and is turned away;
        // with Absent it has no address to try. Both leave the fake's list of queries empty.
        if (behaviour != Whois::Absent)
            config.whoisOverrides.insert(suffix, whois.address());
    }

    // .com registered names, each after delay, one at a time, timed out after 1 s.
    void answerOneAtATime(std::chrono::milliseconds delay)
    {
        use(QStringLiteral("com"), Rdap::Domain, Whois::Absent);
        config.limits.lookupTimeout = 1s;
        config.limits.lookupsInFlightPerHost = 1;
        // High enough that the start window does not hold anything back: the waiting seen in these
        // tests then comes from the single slot alone. Registered names help too, as they bring no
        // canary lookup with them.
        config.limits.startsPerWindow = 100;
        rdap.delay = delay;
    }

    // Tests declare the Rig before the service that uses it. Locals are destroyed in reverse
    // order, so the fakes are still there when the service goes away.
    FakeRdapServer rdap;
    FakeWhoisServer whois;
    ServiceConfig config;
};

// Collects what a registry answers.
struct Answers
{
    // The callback keeps a pointer to this object, so the object has to stay in place while a
    // lookup can still answer. One Answers may collect for many asks; the list is then in the
    // order the answers arrive, which need not be the order of the asks.
    std::function<void(Answer)> collect()
    {
        return [this](Answer answer) { list.append(answer); };
    }
    qsizetype count(Answer answer) const { return list.count(answer); }

    QList<Answer> list;
};

// Loopback addresses that differ in their last part, so that one machine can play several clients;
// number becomes that part and has to stay within 0 to 255. Number 1 is the same address as
// oneClient. In tests with a local variable called client, that variable hides this function.
QHostAddress client(int number)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(number));
}

// Gives distinct names, so that lookups are neither joined as one name nor answered from the
// cache: for "com" and 3 these are name0.com, name1.com and name2.com. A second call gives the
// same names again.
QStringList names(const QString& suffix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("name%1.%2").arg(i).arg(suffix));
    return list;
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot with the ending _data exists, it fills
// the table and its partner runs once per row. The class has no members: a test that needs servers
// builds its own Rig, so queues, cached answers and pauses do not carry over from one row to the
// next.
class TestRegistryLookups : public QObject
{
    Q_OBJECT

private slots:
    void lookupLeadsToPage_data();
    void lookupLeadsToPage();
    void whoisReplyNamesTheDomain_data();
    void whoisReplyNamesTheDomain();
    void rdapRequestForm();
    void whoisQueryForm_data();
    void whoisQueryForm();
    void answersAreCached_data();
    void answersAreCached();
    void cacheExpires_data();
    void cacheExpires();
    void oneNameIsAskedOnceAtATime();
    void hostGetsTwoLookupsAtATime();
    void hostStartsAtOneLookupAtATime();
    void slowedHostIsTold_data();
    void slowedHostIsTold();
    void hostGetsFewLookupsPerWindow();
    void canaryDecidesOnNotFound_data();
    void canaryDecidesOnNotFound();
    void serverWithoutNamesFreesNone();
    void canaryIsAskedAgain_data();
    void canaryIsAskedAgain();
    void oneCanaryForManyNames();
    void throttledHostIsLeftAlone_data();
    void throttledHostIsLeftAlone();
    void retryAfterIsRead_data();
    void retryAfterIsRead();
    void answerNamesItsSource_data();
    void answerNamesItsSource();
    void redirectNamesSource_data();
    void redirectNamesSource();
    void clientsTakeTurns_data();
    void clientsTakeTurns();
    void timeoutRunsFromTheStart();
    void checkPushedPastItsWaitEndsUnasked();
    void pipelinedAnswersKeepRequestOrder_data();
    void pipelinedAnswersKeepRequestOrder();
    void checkWithoutLookupIsAnsweredWhateverWaits_data();
    void checkWithoutLookupIsAnsweredWhateverWaits();
    void slowCheckKeepsItsConnection();
    void fullServerWaitsForABusyConnection();
};

// "beispiel.<suffix>" against one registry that behaves as the row says.
void TestRegistryLookups::lookupLeadsToPage_data()
{
    // The values streamed into a row have to follow the order and the exact types of these
    // columns. The last two say how often each fake must have been asked, which shows not just the
    // right page but also that no needless lookup was made.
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
    // The second line is ordinary trailing text: a reply is still "free" when more lines follow
    // the one that says so.
    const QByteArray noMatch("No match for \"%1\".\r\n>>> Last update of whois database <<<\r\n");
    const QByteArray domainName("Domain Name: %1\r\nRegistrar: Beispiel GmbH\r\n");

    // RDAP decides alone when it is clear, and hands over to WHOIS when not.
    QTest::newRow("RDAP 404") << "com" << Rdap::NotFound << Whois::Reply << domainName << free << 1 << 0;
    // In this row and the one above, WHOIS would say the opposite of RDAP. If WHOIS had been asked
    // and believed, the page would be the wrong one, and its count would be 1 instead of 0.
    QTest::newRow("RDAP domain object") << "com" << Rdap::Domain << Whois::Reply << noMatch << registered
                                        << 1 << 0;
    // With WHOIS absent there is nothing to fall back on, so the page shows what RDAP alone was
    // worth. A 200 whose object describes another name proves nothing about the name asked.
    QTest::newRow("RDAP object of another name") << "info" << Rdap::OtherDomain << Whois::Absent
                                                 << QByteArray() << unknown << 1 << 0;
    QTest::newRow("RDAP 200 HTML") << "info" << Rdap::NotRdap << Whois::Absent << QByteArray() << unknown
                                   << 1 << 0;
    QTest::newRow("RDAP 400") << "info" << Rdap::BadRequest << Whois::Absent << QByteArray() << unknown
                              << 1 << 0;
    // The count of 1 shows that a redirect to a different server is not followed. In the next row
    // the target is on the same server: it is followed, which makes two requests, and the 404
    // found there counts.
    QTest::newRow("RDAP redirect to another server") << "info" << Rdap::Redirect << Whois::Absent
                                                     << QByteArray() << unknown << 1 << 0;
    QTest::newRow("RDAP redirect on its own server") << "info" << Rdap::RedirectHere << Whois::Absent
                                                     << QByteArray() << free << 2 << 0;
    QTest::newRow("RDAP 500") << "info" << Rdap::ServerError << Whois::Absent << QByteArray() << unknown
                              << 1 << 0;
    // A 404 counts only when the whole reply arrived as its framing says. A request
    // may go again when its kept connection broke, so the asks are not counted.
    QTest::newRow("RDAP chunked 404 whole") << "info" << Rdap::Chunked << Whois::Absent << QByteArray() << free
                                            << 1 << 0;
    // Read by status alone, each of these would be a 404 and so "free". A body that ends with its
    // connection cannot be told from one cut off, two lengths contradict each other, and a body
    // that expands or runs on without bound has no end to wait for. They have to end as "cannot
    // tell" instead.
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
    // The suffix has no WHOIS here, so a broken 404 that was believed would show as free.htm and a
    // rejected one as unbekannt.htm.
    for (const auto& [row, behaviour] : brokenNotFound)
        QTest::newRow(row) << "info" << behaviour << Whois::Absent << QByteArray() << unknown << -1 << 0;
    // A rejected 404 is not the end of the check: it goes on to WHOIS, and here WHOIS knows the
    // name. Had the cut reply been believed, a registered name would have been shown as free.
    QTest::newRow("RDAP 404 cut short, WHOIS registered")
        << "com" << Rdap::ShortBody << Whois::Reply << domainName << registered << -1 << 1;
    // A server that throttles has said nothing about the name, so WHOIS decides. The same goes for
    // the rows below with an error, a foreign object or silence.
    QTest::newRow("RDAP 429, WHOIS free") << "com" << Rdap::TooManyRequests << Whois::Reply << noMatch
                                          << free << 1 << 1;
    QTest::newRow("RDAP 500, WHOIS registered") << "org" << Rdap::ServerError << Whois::Reply << domainName
                                                << registered << 1 << 1;
    QTest::newRow("RDAP object of another name, WHOIS free")
        << "net" << Rdap::OtherDomain << Whois::Reply << noMatch << free << 1 << 1;
    // One RDAP request and not two: a timeout is not tried again at the same server, the check
    // moves on after lookupTimeout.
    QTest::newRow("RDAP timeout, WHOIS free") << "net" << Rdap::Silent << Whois::Reply << noMatch << free
                                              << 1 << 1;
    // A request may go again when its kept connection was dropped.
    QTest::newRow("RDAP dropped, WHOIS unclear") << "biz" << Rdap::Drop << Whois::Reply
                                                 << QByteArray("Please try again later.") << unknown << -1
                                                 << 1;
    // Each of the two lookups has its own timeout, so this row takes about twice as long as one
    // with a single silent server.
    QTest::newRow("RDAP and WHOIS time out") << "com" << Rdap::Silent << Whois::Silent << QByteArray()
                                             << unknown << 1 << 1;

    // Each WHOIS server's own texts.
    QTest::newRow("DENIC free") << "de" << Rdap::Absent << Whois::Reply
                                << QByteArray("Domain: %1\nStatus: free\n") << free << 0 << 1;
    // The name also appears inside the Nserver line, with ns1. in front. The Domain line is the
    // one that has to name the domain asked.
    QTest::newRow("DENIC connect") << "de" << Rdap::Absent << Whois::Reply
                                   << QByteArray("Domain: %1\nNserver: ns1.%1\nStatus: connect\n")
                                   << registered << 0 << 1;
    // A status of failed or redemptionPeriod still means that somebody has the name, so it counts
    // as registered like connect. The row "DENIC other status" shows the limit: a status outside
    // the known ones gives "cannot tell", not a guess.
    QTest::newRow("DENIC failed") << "de" << Rdap::Absent << Whois::Reply
                                  << QByteArray("Domain: %1\nStatus: failed\n") << registered << 0 << 1;
    QTest::newRow("DENIC redemptionPeriod") << "de" << Rdap::Absent << Whois::Reply
                                            << QByteArray("Domain: %1\nStatus: redemptionPeriod\n")
                                            << registered << 0 << 1;
    // The refusal speaks of the connection and not of the name, and must not be taken for a
    // missing domain.
    QTest::newRow("DENIC throttled") << "de" << Rdap::Absent << Whois::Reply
                                     << QByteArray("% Error: 55000000002 Connection refused; access "
                                                   "control limit reached. Please try again later.\n")
                                     << unknown << 0 << 1;
    QTest::newRow("DENIC other status") << "de" << Rdap::Absent << Whois::Reply
                                        << QByteArray("Domain: %1\nStatus: invalid\n") << unknown << 0 << 1;
    QTest::newRow("Verisign free") << "com" << Rdap::Absent << Whois::Reply << noMatch << free << 0 << 1;
    // The field is indented and the name is in capitals; neither may keep it from matching the
    // name asked, which is sent in small letters.
    QTest::newRow("Verisign registered") << "net" << Rdap::Absent << Whois::Reply
                                         << QByteArray("   Domain Name: BEISPIEL.NET\r\n") << registered
                                         << 0 << 1;
    QTest::newRow("PIR free") << "org" << Rdap::Absent << Whois::Reply << QByteArray("NOT FOUND\n") << free
                              << 0 << 1;
    // This registry has two wordings for a free name, the one above in capitals and this sentence.
    // The line after it must not spoil the match.
    QTest::newRow("PIR free, Domain not found.")
        << "org" << Rdap::Absent << Whois::Reply
        << QByteArray("Domain not found.\n>>> Last update of WHOIS database: 2030-01-01T00:00:00Z <<<\n")
        << free << 0 << 1;
    // Two things at once: the value follows its colon without a blank, and the first line also
    // begins with "Domain" although it holds an identifier. Only the Domain Name field may be
    // compared with the name.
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
    // Here the free text carries the name, and a long line of other text follows. Both wordings of
    // this suffix have to lead to the same page.
    QTest::newRow("ws free, does not exist")
        << "ws" << Rdap::Absent << Whois::Reply
        << QByteArray("The queried object does not exist: %1.\nURL of the ICANN WHOIS Data Problem "
                      "Reporting System: http://wdprs.internic.net/\n")
        << free << 0 << 1;
    QTest::newRow("ws registered") << "ws" << Rdap::Absent << Whois::Reply << domainName << registered
                                   << 0 << 1;
    // This suffix too has two texts for a free name: one without the name, and one, in the next
    // row, that repeats it.
    QTest::newRow("us free, No Data Found") << "us" << Rdap::Absent << Whois::Reply
                                            << QByteArray("No Data Found\r\n") << free << 0 << 1;
    QTest::newRow("us free, Not found") << "us" << Rdap::Absent << Whois::Reply
                                        << QByteArray("Not found: %1\r\n") << free << 0 << 1;
    QTest::newRow("us registered") << "us" << Rdap::Absent << Whois::Reply << domainName << registered
                                   << 0 << 1;
    // The value is set off by a long run of blanks, which have to be skipped before the names are
    // compared.
    QTest::newRow("us registered, value in a column")
        << "us" << Rdap::Absent << Whois::Reply
        << QByteArray("Domain Name:                                 BEISPIEL.US\nDomain ID:  D1-US\n")
        << registered << 0 << 1;
    QTest::newRow("ag free") << "ag" << Rdap::Absent << Whois::Reply << QByteArray("NOT FOUND\n") << free
                             << 0 << 1;
    QTest::newRow("ag registered") << "ag" << Rdap::Absent << Whois::Reply << domainName << registered
                                   << 0 << 1;
    // Blanks on both sides of the colon and a field name in small letters: the field has to be
    // found whatever its spacing and case.
    QTest::newRow("ag registered, blanks before the colon")
        << "ag" << Rdap::Absent << Whois::Reply << QByteArray("domain name  :  %1\n") << registered << 0
        << 1;
    QTest::newRow("as free") << "as" << Rdap::Absent << Whois::Reply << QByteArray("NOT FOUND\n") << free
                             << 0 << 1;
    // The value stands on the line below its field. A reader that looks at single lines would find
    // an empty Domain field here and miss the name.
    QTest::newRow("as registered, name on its own line")
        << "as" << Rdap::Absent << Whois::Reply << QByteArray("Domain:\n     %1\n\nRegistrar:\n")
        << registered << 0 << 1;

    // Never a false "free".
    QTest::newRow("free and registered text at once")
        << "com" << Rdap::Absent << Whois::Reply << noMatch + domainName << unknown << 0 << 1;
    // The name in the reply is other-beispiel.com, which ends with the name asked. Comparing only
    // the end would call beispiel.com registered on the strength of another domain's entry.
    QTest::newRow("registered text of another name")
        << "com" << Rdap::Absent << Whois::Reply << QByteArray("Domain Name: other-%1\r\n") << unknown << 0
        << 1;
    // The counterpart at the other end: beispiel.com.au begins with the name asked. The names have
    // to be equal as a whole.
    QTest::newRow("registered text of a longer name")
        << "com" << Rdap::Absent << Whois::Reply << QByteArray("Domain Name: %1.au\r\n") << unknown << 0
        << 1;
    // "Status: free" counts only for the domain the reply names. When it names another, or none as
    // in the next row, the status cannot be tied to the name asked.
    QTest::newRow("DENIC free about another name")
        << "de" << Rdap::Absent << Whois::Reply << QByteArray("Domain: jemand-anders.de\nStatus: free\n")
        << unknown << 0 << 1;
    QTest::newRow("DENIC free without the name")
        << "de" << Rdap::Absent << Whois::Reply << QByteArray("Status: free\n") << unknown << 0 << 1;
    // The phrase is the right one, but the name quoted in it is not, so it says nothing about
    // beispiel.com.
    QTest::newRow("Verisign free about another name")
        << "com" << Rdap::Absent << Whois::Reply << QByteArray("No match for \"JEMAND-ANDERS.COM\".\r\n")
        << unknown << 0 << 1;
    // The free text and a foreign name share a line here; in the next row the name has a field of
    // its own and the free text a line of its own. A match on "NOT FOUND" alone would report
    // "free" in both.
    QTest::newRow("PIR free about another name")
        << "org" << Rdap::Absent << Whois::Reply << QByteArray("Domain Name: jemand-anders.org NOT FOUND\n")
        << unknown << 0 << 1;
    QTest::newRow("PIR free, another name in a field")
        << "org" << Rdap::Absent << Whois::Reply << QByteArray("Domain Name: jemand-anders.org\nNOT FOUND\n")
        << unknown << 0 << 1;
    // The free text has to be the line's whole message. Here it is the start of a longer phrase
    // about something else.
    QTest::newRow("free text inside a longer line")
        << "ag" << Rdap::Absent << Whois::Reply << QByteArray("Status: NOT FOUND IN CACHE\n") << unknown
        << 0 << 1;
    // Silence from a server that did accept the query is no sign of a free name: an empty reply is
    // as unclear as a timeout or a dropped connection.
    QTest::newRow("empty reply") << "com" << Rdap::Absent << Whois::Reply << QByteArray() << unknown << 0
                                 << 1;
    QTest::newRow("WHOIS timeout") << "com" << Rdap::Absent << Whois::Silent << QByteArray() << unknown
                                   << 0 << 1;
    QTest::newRow("WHOIS dropped") << "com" << Rdap::Absent << Whois::Drop << QByteArray() << unknown << 0
                                   << 1;
    // The connection is turned away before a query can be sent, so the fake has recorded none,
    // though the service did try.
    QTest::newRow("WHOIS refused") << "com" << Rdap::Absent << Whois::Refused << QByteArray() << unknown
                                   << 0 << 0;
    QTest::newRow("no server at all") << "com" << Rdap::Absent << Whois::Absent << QByteArray() << unknown
                                      << 0 << 0;
}

void TestRegistryLookups::lookupLeadsToPage()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, rdap);
    QFETCH(Whois, whois);
    QFETCH(QByteArray, reply);
    QFETCH(QString, page);
    QFETCH(int, rdapAsked);
    QFETCH(int, whoisAsked);
    Rig rig;
    rig.use(suffix, rdap, whois, reply);
    CheckServer server(rig.config);
    // Port 0 lets the system choose a free port, read back with serverPort(). Test programs
    // running side by side then do not compete for one.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ServiceClient client(server.serverPort());

    QCOMPARE(client.pageFor(QStringLiteral("beispiel.") + suffix), page);
    // requests() leaves out the canary. A 404 makes the service ask for the canary as well, yet
    // such a row still expects 1 here; canaryDecidesOnNotFound looks at canaryRequests() instead.
    if (rdapAsked >= 0)
        QCOMPARE(rig.rdap.requests().size(), rdapAsked);
    QCOMPARE(rig.whois.queries().size(), whoisAsked);
}

// Whether the name a reply gives is the one asked, however the registry spells it.
void TestRegistryLookups::whoisReplyNamesTheDomain_data()
{
    // The last column says whether the reply is read as "registered". False covers the other
    // readings without telling them apart.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("registered");

    QTest::newRow("same name") << "beispiel.de" << QByteArray("Domain: beispiel.de\nStatus: connect\n") << true;
    QTest::newRow("upper case") << "beispiel.de" << QByteArray("Domain: BEISPIEL.DE\nStatus: connect\n")
                                << true;
    // The name comes twice, once with its umlaut and once in ACE form. Both spell the domain
    // asked, so neither may count as a foreign name.
    QTest::newRow("as spelt and in ACE form")
        << "müller.de" << QByteArray("Domain: müller.de\nDomain-Ace: xn--mller-kva.de\nStatus: connect\n")
        << true;
    QTest::newRow("ACE form only") << "müller.de" << QByteArray("Domain: xn--mller-kva.de\nStatus: connect\n")
                                   << true;
    // A final dot marks the root and belongs to the same name, so it is ignored in the comparison.
    QTest::newRow("with the root's dot") << "beispiel.de" << QByteArray("Domain: beispiel.de.\nStatus: connect\n")
                                         << true;
    QTest::newRow("another name") << "beispiel.de" << QByteArray("Domain: beispiel2.de\nStatus: connect\n")
                                  << false;
    // The ACE line matches, but the Domain line names möller instead of müller. One field that
    // disagrees is enough to reject the reply, even beside one that agrees.
    QTest::newRow("as spelt, another name")
        << "müller.de" << QByteArray("Domain: möller.de\nDomain-Ace: xn--mller-kva.de\nStatus: connect\n")
        << false;
}

void TestRegistryLookups::whoisReplyNamesTheDomain()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, reply);
    QFETCH(bool, registered);
    const DomainName name(entry);
    // Both the table entry and its WHOIS server are used without a null check, so a row needs a
    // suffix from the table that has a WHOIS server. The present rows all use .de.
    const WhoisServer& denic = *RegistryTable::find(name.suffix())->whois;
    // The reader is given the ACE form, xn--mller-kva.de for "müller.de". It has to match the
    // umlaut form in a reply against that by itself.
    QCOMPARE(denic.read(reply, name.ace()) == WhoisServer::Reading::Registered, registered);
}

void TestRegistryLookups::rdapRequestForm()
{
    Rig rig;
    rig.use(QStringLiteral("de"), Rdap::Domain, Whois::Absent);
    LiveRegistry registry(rig.config);
    Answers answers;
    // A capital letter and an umlaut at once: the request has to carry the lower-case ACE form,
    // since that is what a registry keeps its names under.
    registry.ask(DomainName(u"Müller.de"), oneClient, answers.collect());
    QTRY_COMPARE(answers.list, QList{Answer::Registered});
    // The comparison takes in the whole list, so it also shows that a registered name is settled
    // with a single request.
    QCOMPARE(rig.rdap.requests(), QStringList{QStringLiteral("xn--mller-kva.de")});
    // No compression asked for: a compressed body could expand without bound.
    QCOMPARE(rig.rdap.requestFields(),
             (QList<QByteArrayList>{{"application/rdap+json", "identity", "Avelin/" AVELIN_VERSION}}));
}

void TestRegistryLookups::whoisQueryForm_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("query");

    // This server's query starts with options, followed by the name in ACE form. Every query here
    // ends in CR LF, which tells a WHOIS server that the line is complete.
    QTest::newRow("de") << "beispiel.de" << QByteArray("-T dn,ace beispiel.de\r\n");
    // What the user typed makes no difference to the wire: the umlaut is converted before the
    // query is built.
    QTest::newRow("de, umlaut") << "müller.de" << QByteArray("-T dn,ace xn--mller-kva.de\r\n");
    QTest::newRow("com") << "beispiel.com" << QByteArray("domain beispiel.com\r\n");
    QTest::newRow("net") << "beispiel.net" << QByteArray("domain beispiel.net\r\n");
    // The remaining suffixes take the bare name. The loop makes one row for each and names the row
    // after its suffix, so a failure shows which one it was.
    for (const char* suffix : {"org", "biz", "ws", "us", "ag", "as"})
        QTest::addRow("%s", suffix) << QStringLiteral("beispiel.") + QLatin1StringView(suffix)
                                    << QByteArray("beispiel.") + suffix + "\r\n";
}

void TestRegistryLookups::whoisQueryForm()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, query);
    Rig rig;
    const DomainName name(entry);
    rig.use(name.suffix(), Rdap::Absent, Whois::Reply, QByteArray("NOT FOUND"));
    LiveRegistry registry(rig.config);
    Answers answers;
    registry.ask(name, oneClient, answers.collect());
    // Only the arrival of an answer matters here, not which one: "NOT FOUND" means "free" to some
    // of these servers and nothing clear to the one for .de. By then the query has been recorded.
    QTRY_COMPARE(answers.list.size(), 1);
    QCOMPARE(rig.whois.queries(), QList{query});
}

void TestRegistryLookups::answersAreCached_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("rdapAsked");

    QTest::newRow("free") << "beispiel.com" << "beispiel.com" << Rdap::NotFound << "free.htm" << 1;
    QTest::newRow("registered") << "beispiel.com" << "beispiel.com" << Rdap::Domain << "registered.htm"
                                << 1;
    // "Cannot tell" is not kept, so the second check asks again and the count is 2. Kept, it would
    // go on hiding a registry that had long recovered.
    QTest::newRow("cannot tell, not kept") << "beispiel.com" << "beispiel.com" << Rdap::ServerError
                                           << "unbekannt.htm" << 2;
    // The cache goes by the normalised name, not by what was typed: both spellings mean
    // xn--mller-kva.de, so the second is answered without a request.
    QTest::newRow("one name, two spellings") << "Müller.de" << "xn--mller-kva.DE" << Rdap::Domain
                                             << "registered.htm" << 1;
}

void TestRegistryLookups::answersAreCached()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(Rdap, rdap);
    QFETCH(QString, page);
    QFETCH(int, rdapAsked);
    Rig rig;
    // The suffix comes from DomainName because a row's entry may be spelt in capitals or with an
    // umlaut, while the overrides are kept by plain suffix.
    rig.use(DomainName(first).suffix(), rdap, Whois::Absent);
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ServiceClient client(server.serverPort());

    QCOMPARE(client.pageFor(first), page);
    QCOMPARE(client.pageFor(second), page);
    QCOMPARE(rig.rdap.requests().size(), rdapAsked);
}

// The entry is stored at time 0, so askedAt is also its age in milliseconds. The limit itself is
// already too old: ten minutes are 600000 ms, so a "free" is found at 599999 and gone at 600000.
void TestRegistryLookups::cacheExpires_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<qint64>("askedAt");
    QTest::addColumn<bool>("kept");

    const qint64 tenMinutes = 10 * 60 * 1000;
    const qint64 oneDay = 24 * 60 * 60 * 1000;
    QTest::newRow("free, just before") << Answer::Free << tenMinutes - 1 << true;
    QTest::newRow("free, after ten minutes") << Answer::Free << tenMinutes << false;
    QTest::newRow("registered, just before") << Answer::Registered << oneDay - 1 << true;
    QTest::newRow("registered, after a day") << Answer::Registered << oneDay << false;
    // Asked at the very moment it was stored, and still not there: "cannot tell" is not taken into
    // the cache in the first place.
    QTest::newRow("cannot tell") << Answer::Unknown << qint64(0) << false;
}

void TestRegistryLookups::cacheExpires()
{
    QFETCH(Answer, answer);
    QFETCH(qint64, askedAt);
    QFETCH(bool, kept);
    // The default limits and not those of a Rig, so these rows also pin down the defaults:
    // changing freeCacheTime or registeredCacheTime means changing the rows as well.
    const ServiceLimits limits;
    AnswerCache cache(limits.freeCacheTime, limits.registeredCacheTime);
    // The cache is told the time by its caller, which is why a whole day can be tested without
    // waiting.
    cache.insert(QStringLiteral("beispiel.de"), answer, 0);
    QCOMPARE(cache.find(QStringLiteral("beispiel.de"), askedAt),
             kept ? std::optional(answer) : std::nullopt);
}

void TestRegistryLookups::oneNameIsAskedOnceAtATime()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    // Keeps the first lookup open while the second ask is there. The second can then be answered
    // neither by the cache nor by a request of its own, only by joining the first.
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    registry.ask(DomainName(u"beispiel.com"), oneClient, answers.collect());
    registry.ask(DomainName(u"BEISPIEL.com"), oneClient, answers.collect());
    QTRY_COMPARE(rig.rdap.inFlight(), 1);
    // One release is enough although the 404 still needs its canary: the hold does not keep back
    // the canary's reply.
    rig.rdap.release();
    // The extra parentheses are needed: the preprocessor would otherwise take the comma inside the
    // braces as the start of another macro argument.
    QTRY_COMPARE(answers.list, (QList{Answer::Free, Answer::Free}));
    QCOMPARE(rig.rdap.requests().size(), 1);
}

// Relies on the default of two lookups in flight per host, which the Rig leaves unchanged.
void TestRegistryLookups::hostGetsTwoLookupsAtATime()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    // The lookups are held for several rounds, and the Rig's 250 ms could end them as timeouts.
    // The start window is widened as well, so that only the limit on lookups in flight is at work.
    rig.config.limits.lookupTimeout = 10s;
    rig.config.limits.startsPerWindow = 100;
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 6))
        registry.ask(DomainName(name), oneClient, answers.collect());
    // The total grows by two in each round: two are sent and held, releasing them frees both
    // places, and the next two follow. The number in flight is therefore 2 at each stop.
    for (const int asked : {2, 4, 6}) {
        QTRY_COMPARE(rig.rdap.requests().size(), asked);
        QTRY_COMPARE(rig.rdap.inFlight(), 2);
        rig.rdap.release();
    }
    QTRY_COMPARE(answers.count(Answer::Free), 6);
    // The peak over the whole run. A third lookup that was in flight for a moment could slip
    // between two looks at inFlight(), but not past this.
    QCOMPARE(rig.rdap.mostInFlight(), 2);
}

// One at a time until three answers in a row came in good time, then two.
void TestRegistryLookups::hostStartsAtOneLookupAtATime()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    rig.config.limits.startsPerWindow = 100;
    // Switches the slow start back on, which the Rig turns off with 0. The domain objects served
    // here need no canary, so three releases give exactly three answers.
    rig.config.limits.answersForAnotherLookup = 3;
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 6))
        registry.ask(DomainName(name), oneClient, answers.collect());
    // While answered is 0, 1 and 2, the totals must be 1, 2 and 3 requests, with never more than
    // one at a time. The third release completes the run of answers that earns the second place.
    for (int answered = 0; answered < 3; ++answered) {
        QTRY_COMPARE(rig.rdap.requests().size(), answered + 1);
        QCOMPARE(rig.rdap.mostInFlight(), 1);
        rig.rdap.release();
    }
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    // The hold has to end before the release. Five of the six names have been asked by now; the
    // sixth starts when a place is free and would be held with nobody left to release it.
    rig.rdap.hold = false;
    rig.rdap.release();
    QTRY_COMPARE(answers.count(Answer::Registered), 6);
}

// The host at two at a time and five a second: what it does slows it, and the
// service says so.
void TestRegistryLookups::slowedHostIsTold_data()
{
    QTest::addColumn<Rdap>("behaviour");
    // In milliseconds, applied by the fake before it replies. It matters only in the last row; the
    // other two are about what the host does, not how long it takes.
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("byHost");

    // A 429 halves both limits: from 2 lookups at a time to 1, and from 5 starts a second to 2.5,
    // written with a decimal comma in the German text.
    QTest::newRow("429") << Rdap::TooManyRequests << 0
                         << u"sie bremst (429 oder Hinweis auf zu viele Abfragen): höchstens 1 Abfrage zugleich "
                            "und 2,5 je Sekunde."_s
                         << true;
    // Absent has a special use in this test: the suffix still gets an RDAP address, but one where
    // nobody listens, so that connecting fails.
    QTest::newRow("refused connection") << Rdap::Absent << 0
                                        << u"sie lehnt Verbindungen ab: höchstens 1 Abfrage zugleich und 2,5 je "
                                           "Sekunde."_s
                                        << true;
    // 300 ms is over the slowAnswer limit of 100 ms set in the test. Slowness costs one of the two
    // places but leaves the rate at 5 a second, and byHost is false because the host did not turn
    // anything away.
    QTest::newRow("slow answer") << Rdap::Domain << 300
                                 << u"sie antwortet langsam: höchstens 1 Abfrage zugleich und 5 je Sekunde."_s
                                 << false;
}

void TestRegistryLookups::slowedHostIsTold()
{
    QFETCH(Rdap, behaviour);
    QFETCH(int, delay);
    QFETCH(QString, notice);
    QFETCH(bool, byHost);
    Rig rig;
    // Well above the 300 ms delay, so that the slow row gives a late answer and not a timeout.
    rig.config.limits.lookupTimeout = 5s;
    rig.config.limits.slowAnswer = 100ms;
    // Asks for no pause, so the 429 only slows the host. A larger value would also have it left
    // alone for a while, which is throttledHostIsLeftAlone's subject.
    rig.rdap.retryAfter = "0";
    rig.rdap.delay = std::chrono::milliseconds(delay);
    rig.useRdap(QStringLiteral("com"), behaviour);
    QString host = u"127.0.0.1:%1"_s.arg(rig.rdap.base().port());
    // The server picks a free port and gives it up again at the end of this block, before the
    // lookup starts. The host expected in the notice changes along with the override, as it is no
    // longer the fake's.
    if (behaviour == Rdap::Absent) {
        // A port nobody listens on any more.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        host = u"127.0.0.1:%1"_s.arg(closed.serverPort());
        rig.config.rdapOverrides.insert(QStringLiteral("com"), QUrl(u"http://%1/rdap/"_s.arg(host)));
    }
    // Asked directly instead of through LiveRegistry, because the signal belongs to this class.
    // That is why the call below names the service and the priority itself.
    RegistryClient client(rig.config);
    // The spy has to be in place before the lookup starts, as a signal sent earlier would not be
    // recorded.
    QSignalSpy slowed(&client, &RegistryClient::hostSlowed);
    Answers answers;
    client.ask(RegistryClient::Service::Rdap, DomainName(u"beispiel.com"), oneClient, LookupPriority::Check,
               answers.collect());
    QTRY_COMPARE(answers.list.size(), 1);
    // One lookup, one notice. The checks below read its arguments in order: the host with its
    // port, the full sentence, and whether the host itself caused the slowing.
    QCOMPARE(slowed.size(), 1);
    QCOMPARE(slowed[0][0].toString(), host);
    QCOMPARE(slowed[0][1].toString(), host + u" wird langsamer gefragt, "_s + notice);
    QCOMPARE(slowed[0][2].toBool(), byHost);
}

// With a window far longer than the test, the lookups beyond its starts wait for
// it to move on: they are not sent meanwhile. Registered names, since a 404 would
// need one more start, for the canary.
void TestRegistryLookups::hostGetsFewLookupsPerWindow()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::Domain, Whois::Absent);
    // Room for more than the four names, so it cannot be the limit on lookups in flight that keeps
    // the last two back.
    rig.config.limits.lookupsInFlightPerHost = 10;
    rig.config.limits.startsPerWindow = 2;
    rig.config.limits.startWindow = 1h;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 4))
        registry.ask(DomainName(name), oneClient, answers.collect());
    QTRY_COMPARE(answers.list, QList<Answer>(2, Answer::Registered));
    // That something is not sent can only be shown by waiting. After the pause the count is still
    // 2, so the two names left over were neither sent nor given an answer in the meantime.
    QTest::qWait(500);
    QCOMPARE(answers.list.size(), 2);
    QCOMPARE(rig.rdap.requests().size(), 2);
}

// The RDAP server answers 404 for the name; its canary decides what that is worth.
void TestRegistryLookups::canaryDecidesOnNotFound_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Rdap>("canary");
    QTest::addColumn<Whois>("whois");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("page");

    const QString free = QStringLiteral("free.htm");
    const QString registered = QStringLiteral("registered.htm");
    const QString unknown = QStringLiteral("unbekannt.htm");
    const QByteArray noMatch("No match for \"%1\".\r\n");
    // The canary is a name the registry is sure to have. When the server knows it, its 404 for
    // another name means that the name is missing there, and only then "free".
    QTest::newRow("canary known") << "info" << Rdap::Domain << Whois::Absent << QByteArray() << free;
    // A 404 for the canary too shows a server that denies names it should know, so its 404 for
    // beispiel.info is worth nothing.
    QTest::newRow("canary free") << "info" << Rdap::NotFound << Whois::Absent << QByteArray() << unknown;
    // From here to "canary cut short" the canary gets no proper answer. That proves nothing
    // against the server, but nothing for it either, and "free" needs the proof.
    QTest::newRow("canary another name's object") << "info" << Rdap::OtherDomain << Whois::Absent
                                                  << QByteArray() << unknown;
    QTest::newRow("canary HTML") << "info" << Rdap::NotRdap << Whois::Absent << QByteArray() << unknown;
    QTest::newRow("canary 500") << "info" << Rdap::ServerError << Whois::Absent << QByteArray() << unknown;
    QTest::newRow("canary timeout") << "info" << Rdap::Silent << Whois::Absent << QByteArray() << unknown;
    QTest::newRow("canary cut short") << "info" << Rdap::ShortBody << Whois::Absent << QByteArray() << unknown;
    // A failed canary only takes RDAP out of the decision. Where there is a WHOIS server it is
    // asked next, and in these two rows it settles the check either way.
    QTest::newRow("canary free, WHOIS free") << "com" << Rdap::NotFound << Whois::Reply << noMatch << free;
    QTest::newRow("canary free, WHOIS registered")
        << "com" << Rdap::NotFound << Whois::Reply << QByteArray("Domain Name: %1\r\n") << registered;
}

void TestRegistryLookups::canaryDecidesOnNotFound()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, canary);
    QFETCH(Whois, whois);
    QFETCH(QByteArray, reply);
    QFETCH(QString, page);
    Rig rig;
    rig.use(suffix, Rdap::NotFound, whois, reply);
    // Applies to the canary alone; the name checked gets the 404 set in the line above.
    rig.rdap.canaryBehaviour = canary;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ServiceClient client(server.serverPort());

    QCOMPARE(client.pageFor(QStringLiteral("beispiel.") + suffix), page);
    // The canary is the table's own for this suffix, asked exactly once. The entry is used without
    // a null check, so a row's suffix has to be in the table.
    QCOMPARE(rig.rdap.canaryRequests(), QStringList{QString(RegistryTable::find(suffix)->canary)});
}

// A server that answers 404 for everything, standing in for every registry's own.
void TestRegistryLookups::serverWithoutNamesFreesNone()
{
    Rig rig;
    rig.rdap.behaviour = Rdap::NotFound;
    rig.rdap.canaryBehaviour = Rdap::NotFound;
    // One host for all of them: let it take every lookup, so that each gets its 404.
    rig.config.limits.lookupTimeout = 5s;
    rig.config.limits.lookupsInFlightPerHost = 10;
    rig.config.limits.startsPerWindow = 100;
    // Sends every suffix in the table to the one fake. WHOIS stays without a server, so no second
    // source can turn a doubtful 404 into a definite answer.
    for (const RegistryEntry& entry : RegistryTable::entries())
        rig.config.rdapOverrides.insert(QString(entry.suffix), rig.rdap.base());
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const RegistryEntry& entry : RegistryTable::entries()) {
        for (const QString& name : names(QString(entry.suffix), 3))
            registry.ask(DomainName(name), oneClient, answers.collect());
    }
    QTRY_COMPARE(answers.list.size(), 3 * RegistryTable::entries().size());
    // None "free" and none "registered". A single "free" here would mean that some suffix believes
    // a 404 without its canary.
    QCOMPARE(answers.count(Answer::Unknown), answers.list.size());
    // Each name has had its own request, even after its suffix's canary had failed. The canaries
    // are not part of this count.
    QCOMPARE(rig.rdap.requests().size(), answers.list.size());
}

// Two names a while apart: whether the second asks the canary again.
void TestRegistryLookups::canaryIsAskedAgain_data()
{
    // first is how the canary is answered for the first name, second is the answer the second name
    // must get. canaryAsked counts over both names, so 1 means that the first verdict was used
    // again.
    QTest::addColumn<Rdap>("first");
    QTest::addColumn<std::chrono::milliseconds>("keepTime");
    QTest::addColumn<Answer>("second");
    QTest::addColumn<int>("canaryAsked");

    QTest::newRow("passed, kept") << Rdap::Domain << std::chrono::milliseconds(1h) << Answer::Free << 1;
    // With a keep time of zero a verdict is over as soon as it is reached, so the second name asks
    // anew.
    QTest::newRow("passed, its time over") << Rdap::Domain << 0ms << Answer::Free << 2;
    // A bad verdict is kept as well: the server would pass by now, but within the hour nobody
    // looks, and the second name ends as "cannot tell". With its time over, as in the next row,
    // the canary is asked again and passes.
    QTest::newRow("free, kept") << Rdap::NotFound << std::chrono::milliseconds(1h) << Answer::Unknown << 1;
    QTest::newRow("free, its time over") << Rdap::NotFound << 0ms << Answer::Free << 2;
    // An error is no verdict on the server, so there is nothing to keep, however long the keep
    // time.
    QTest::newRow("no answer, not kept") << Rdap::ServerError << std::chrono::milliseconds(1h) << Answer::Free
                                         << 2;
}

void TestRegistryLookups::canaryIsAskedAgain()
{
    QFETCH(Rdap, first);
    QFETCH(std::chrono::milliseconds, keepTime);
    QFETCH(Answer, second);
    QFETCH(int, canaryAsked);
    Rig rig;
    rig.use(QStringLiteral("info"), Rdap::NotFound, Whois::Absent);
    rig.config.limits.canaryTime = keepTime;
    rig.rdap.canaryBehaviour = first;
    LiveRegistry registry(rig.config);
    Answers answers;
    registry.ask(DomainName(u"eins.info"), oneClient, answers.collect());
    // The first answer has to be there before the canary's behaviour changes; otherwise the first
    // name might already meet the server that knows its canary.
    QTRY_COMPARE(answers.list.size(), 1);
    // From now on the server knows its canary.
    rig.rdap.canaryBehaviour = Rdap::Domain;
    registry.ask(DomainName(u"zwei.info"), oneClient, answers.collect());
    QTRY_COMPARE(answers.list.size(), 2);
    QCOMPARE(answers.list.last(), second);
    QCOMPARE(rig.rdap.canaryRequests().size(), canaryAsked);
}

void TestRegistryLookups::oneCanaryForManyNames()
{
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 2))
        registry.ask(DomainName(name), oneClient, answers.collect());
    // Both names are in flight before either is answered, so their 404s arrive together and both
    // need a verdict that does not exist yet. They have to share one canary lookup instead of
    // starting one each.
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    rig.rdap.release();
    QTRY_COMPARE(answers.list, (QList{Answer::Free, Answer::Free}));
    QCOMPARE(rig.rdap.canaryRequests(), QStringList{QStringLiteral("verisign.com")});
}

void TestRegistryLookups::throttledHostIsLeftAlone_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("rdapAsked");
    QTest::addColumn<int>("whoisAsked");

    const QByteArray noMatch("No match for \"%1\".");
    // Builds an HTTP date one hour ahead. The C locale keeps the day and month names English on
    // any machine, and the time is in UTC because the text ends in a fixed GMT.
    const QByteArray inAnHour = QLocale::c()
                                    .toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                                              QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                                    .toLatin1();
    // The other host, WHOIS, answers in the meantime.
    QTest::newRow("429, Retry-After in seconds") << "com" << Rdap::TooManyRequests << QByteArray("3600")
                                                 << noMatch << Answer::Free << 1 << 2;
    // With a count of 1 for RDAP and 2 for WHOIS, the first name met the 429 and went on to WHOIS,
    // and the second left RDAP alone and went straight there.
    QTest::newRow("429, Retry-After as a date") << "com" << Rdap::TooManyRequests << inAnHour << noMatch
                                                << Answer::Free << 1 << 2;
    // No pause asked for, so RDAP is tried again for the second name. This is the only row in
    // which it sees both.
    QTest::newRow("429, Retry-After 0") << "com" << Rdap::TooManyRequests << QByteArray("0") << noMatch
                                        << Answer::Free << 2 << 2;
    // Far beyond the longest pause, which it is cut down to: not overflowed into none.
    QTest::newRow("429, Retry-After 9.3e15 seconds")
        << "com" << Rdap::TooManyRequests << QByteArray("9300000000000000") << noMatch << Answer::Free << 1 << 2;
    // Twenty digits are more than a signed 64-bit number can hold, whose largest value has
    // nineteen. A failed conversion must not be taken for "no pause".
    QTest::newRow("429, Retry-After of more digits than a number holds")
        << "com" << Rdap::TooManyRequests << QByteArray("99999999999999999999") << noMatch << Answer::Free << 1
        << 2;
    // WHOIS can be throttled too, here by its text. No other source is left, so the second name
    // ends as "cannot tell" without a query.
    QTest::newRow("WHOIS throttle text") << "org" << Rdap::Absent << QByteArray()
                                         << QByteArray("WHOIS LIMIT EXCEEDED") << Answer::Unknown << 0
                                         << 1;
}

void TestRegistryLookups::throttledHostIsLeftAlone()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, rdap);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QByteArray, reply);
    QFETCH(Answer, answer);
    QFETCH(int, rdapAsked);
    QFETCH(int, whoisAsked);
    Rig rig;
    rig.use(suffix, rdap, Whois::Reply, reply);
    rig.rdap.retryAfter = retryAfter;
    LiveRegistry registry(rig.config);
    Answers answers;
    // Two different names, so that the second cannot be answered from the cache.
    const QStringList asked = names(suffix, 2);
    for (qsizetype i = 0; i < asked.size(); ++i) {
        registry.ask(DomainName(asked[i]), oneClient, answers.collect());
        // The names go one after the other: the pause is known only once the first has been turned
        // away, and asked together the second might already be on its way.
        QTRY_COMPARE(answers.list.size(), i + 1);
    }
    QCOMPARE(answers.list, (QList{answer, answer}));
    QCOMPARE(rig.rdap.requests().size(), rdapAsked);
    QCOMPARE(rig.whois.queries().size(), whoisAsked);
}

void TestRegistryLookups::retryAfterIsRead_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<std::optional<std::chrono::seconds>>("seconds");

    // An empty value of the column's exact type. Qt Test checks the type of each value streamed
    // in, so a bare std::nullopt would not do.
    const std::optional<std::chrono::seconds> none;
    QTest::newRow("seconds") << QByteArray("120") << std::optional(120s);
    QTest::newRow("blanks around") << QByteArray(" 7 ") << std::optional(7s);
    // The test's clock stands at 07:28:00, and 07:29:30 is 90 seconds later. The next date lies 28
    // minutes in the past and gives 0, not a negative wait.
    QTest::newRow("date") << QByteArray("Wed, 21 Oct 2015 07:29:30 GMT") << std::optional(90s);
    QTest::newRow("date gone by") << QByteArray("Wed, 21 Oct 2015 07:00:00 GMT") << std::optional(0s);
    // Fits as seconds and is returned whole: the parser does not shorten it. Turned into
    // milliseconds it would be 9.3e18, just past the signed 64-bit maximum of about 9.22e18, so
    // whoever uses the value has to cut it down before converting.
    QTest::newRow("beyond any pause") << QByteArray("9300000000000000")
                                      << std::optional(std::chrono::seconds(9300000000000000));
    // Still a valid wish for a very long pause, so it becomes the largest value and not "missing".
    QTest::newRow("more digits than a number holds") << QByteArray("99999999999999999999")
                                                     << std::optional(std::chrono::seconds::max());
    // A negative number, a word and an empty field are no usable wish; the result is empty, which
    // differs from the 0 of a date gone by.
    QTest::newRow("negative") << QByteArray("-5") << none;
    QTest::newRow("words") << QByteArray("soon") << none;
    QTest::newRow("missing") << QByteArray() << none;
}

void TestRegistryLookups::retryAfterIsRead()
{
    QFETCH(QByteArray, value);
    QFETCH(std::optional<std::chrono::seconds>, seconds);
    // A fixed "now" is passed in, so the date rows do not depend on the day the test runs.
    const QDateTime now(QDate(2015, 10, 21), QTime(7, 28), QTimeZone::utc());
    QCOMPARE(RdapLookup::retryAfter(value, now), seconds);
}

// Asked twice: a definite answer comes from the cache the second time, a
// "cannot tell" is asked again.
void TestRegistryLookups::answerNamesItsSource_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Rdap>("rdap");
    QTest::addColumn<Whois>("whois");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<AnswerSource>("first");
    QTest::addColumn<AnswerSource>("second");

    const QByteArray noMatch("No match for \"%1\".");
    QTest::newRow("RDAP") << "com" << Rdap::NotFound << Whois::Reply << noMatch << Answer::Free
                          << AnswerSource::Rdap << AnswerSource::Cache;
    // RDAP was asked first, but the source is the one that gave the answer, not the one that was
    // tried.
    QTest::newRow("WHOIS after RDAP") << "com" << Rdap::ServerError << Whois::Reply << noMatch
                                      << Answer::Free << AnswerSource::Whois << AnswerSource::Cache;
    QTest::newRow("WHOIS alone") << "de" << Rdap::Absent << Whois::Reply
                                 << QByteArray("Domain: %1\nStatus: connect\n") << Answer::Registered
                                 << AnswerSource::Whois << AnswerSource::Cache;
    // An unclear answer has a source too, the last one asked. The second time it is the same again
    // and not the cache, as "cannot tell" is not kept.
    QTest::newRow("RDAP cannot tell, no WHOIS") << "info" << Rdap::OtherDomain << Whois::Absent
                                                << QByteArray() << Answer::Unknown << AnswerSource::Rdap
                                                << AnswerSource::Rdap;
    QTest::newRow("WHOIS cannot tell") << "org" << Rdap::Absent << Whois::Reply
                                       << QByteArray("WHOIS LIMIT EXCEEDED") << Answer::Unknown
                                       << AnswerSource::Whois << AnswerSource::Whois;
    // Nobody could be asked, so there is no source to name, the second time either.
    QTest::newRow("no server") << "com" << Rdap::Absent << Whois::Absent << QByteArray()
                               << Answer::Unknown << AnswerSource::None << AnswerSource::None;
}

void TestRegistryLookups::answerNamesItsSource()
{
    QFETCH(QString, suffix);
    QFETCH(Rdap, rdap);
    QFETCH(Whois, whois);
    QFETCH(QByteArray, reply);
    QFETCH(Answer, answer);
    QFETCH(AnswerSource, first);
    QFETCH(AnswerSource, second);
    Rig rig;
    rig.use(suffix, rdap, whois, reply);
    LiveRegistry registry(rig.config);
    QList<std::pair<Answer, AnswerSource>> replies;
    const DomainName name(QStringLiteral("beispiel.") + suffix);
    for (int i = 1; i <= 2; ++i) {
        registry.askWithSource(name, oneClient, [&](Answer a, AnswerSource s) { replies.append({a, s}); });
        // Each answer is awaited before the name is asked again. Otherwise the second ask would
        // join the first lookup and report its source instead of the cache.
        QTRY_COMPARE(replies.size(), i);
    }
    QCOMPARE(replies, (QList<std::pair<Answer, AnswerSource>>{{answer, first}, {answer, second}}));
}

// The redirect tells which source answered, in a header the window never reads.
void TestRegistryLookups::redirectNamesSource_data()
{
    QTest::addColumn<QString>("registryFile");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("source");

    QTest::newRow("RDAP") << QString() << "beispiel.com" << QByteArray("rdap");
    // Here the answers come from a file of registered names instead of a registry. QFINDTESTDATA
    // looks for it next to the sources and the build, so the test does not depend on its working
    // directory.
    QTest::newRow("offline registry") << QFINDTESTDATA("data/registered.txt") << "vergeben.de"
                                      << QByteArray("file");
    // A blank cannot be part of a domain name, so the entry is turned down before any lookup and
    // no source is named.
    QTest::newRow("not a name") << QString() << "kein name.de" << QByteArray("none");
}

void TestRegistryLookups::redirectNamesSource()
{
    QFETCH(QString, registryFile);
    QFETCH(QString, entry);
    QFETCH(QByteArray, source);
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.config.registryFile = registryFile;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ServiceClient client(server.serverPort());
    QNetworkReply* reply = client.check(QUrl::toPercentEncoding(entry));
    // page() comes before the header is read: a network reply has its headers only once it has
    // arrived.
    QVERIFY(!ServiceClient::page(reply).isEmpty());
    QCOMPARE(reply->rawHeader(QByteArrayLiteral("X-Avelin-Source")), source);
}

// "2:b0" is client 127.0.0.2 asking for b0.com; the host takes one lookup at a time.
void TestRegistryLookups::clientsTakeTurns_data()
{
    QTest::addColumn<QStringList>("asks");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("one client") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s} << QStringList{u"a0"_s, u"a1"_s, u"a2"_s};
    // a0 starts at once, as the host is idle. Then the turn passes to client 2, so b0 overtakes
    // the three names client 1 had asked for earlier.
    QTest::newRow("a second client goes next") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s, u"1:a3"_s, u"2:b0"_s}
                                               << QStringList{u"a0"_s, u"b0"_s, u"a1"_s, u"a2"_s, u"a3"_s};
    // The turns go round 1, 2, 3, 1, 2, 1: a client with nothing left drops out, and the others
    // keep their order. Within one client the names stay in the order asked.
    QTest::newRow("three clients in turn") << QStringList{u"1:a0"_s, u"1:a1"_s, u"1:a2"_s, u"2:b0"_s, u"2:b1"_s, u"3:c0"_s}
                                           << QStringList{u"a0"_s, u"b0"_s, u"c0"_s, u"a1"_s, u"b1"_s, u"a2"_s};
    // The order here is also the order of asking. A client that comes back with more names neither
    // loses its turn nor gets an extra one.
    QTest::newRow("a client back after its turns") << QStringList{u"1:a0"_s, u"2:b0"_s, u"1:a1"_s, u"2:b1"_s, u"1:a2"_s}
                                                   << QStringList{u"a0"_s, u"b0"_s, u"a1"_s, u"b1"_s, u"a2"_s};
}

void TestRegistryLookups::clientsTakeTurns()
{
    QFETCH(QStringList, asks);
    QFETCH(QStringList, order);
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    // With one place only, the order in which requests arrive is the order in which the queue
    // hands out turns. The wide start window keeps pauses out of it.
    rig.config.limits.lookupsInFlightPerHost = 1;
    rig.config.limits.startsPerWindow = 100;
    rig.rdap.hold = true;
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& ask : asks) {
        // Splits "2:b0" into the client's number and the name's first label; the suffix is added
        // here and again when the expected list is built.
        const QStringList parts = ask.split(u':');
        registry.ask(DomainName(parts[1] + QStringLiteral(".com")), client(parts[0].toInt()), answers.collect());
    }
    // Waits for one more request in each round before releasing it. By the first release all names
    // have been asked, so the queue is complete when the second turn is given.
    for (qsizetype asked = 1; asked <= order.size(); ++asked) {
        QTRY_COMPARE(rig.rdap.requests().size(), asked);
        rig.rdap.release();
    }
    QTRY_COMPARE(answers.count(Answer::Free), order.size());
    QStringList expected;
    for (const QString& name : order)
        expected.append(name + QStringLiteral(".com"));
    QCOMPARE(rig.rdap.requests(), expected);
}

// One at a time, each answered after 600 ms, and a timeout of one second: the second
// check waits for the first and still has its whole second at the registry.
void TestRegistryLookups::timeoutRunsFromTheStart()
{
    Rig rig;
    // The three run from 0 to 0.6 s, 0.6 to 1.2 s and 1.2 to 1.8 s. Counted from the moment of
    // asking, the one-second timeout would end the second halfway and the third before it began.
    rig.answerOneAtATime(600ms);
    LiveRegistry registry(rig.config);
    Answers answers;
    for (const QString& name : names(QStringLiteral("com"), 3))
        registry.ask(DomainName(name), oneClient, answers.collect());
    QTRY_COMPARE_WITH_TIMEOUT(answers.list, QList<Answer>(3, Answer::Registered), 5000);
}

// One at a time, 300 ms an answer, a timeout of one second: the greedy client's second
// check may wait two seconds, for the one running and its own. The twelve clients who
// come meanwhile each go first, as their turn; it would wait 3.9 s, and ends unasked.
void TestRegistryLookups::checkPushedPastItsWaitEndsUnasked()
{
    Rig rig;
    rig.answerOneAtATime(300ms);
    LiveRegistry registry(rig.config);
    Answers greedy;
    Answers others;
    registry.ask(DomainName(u"greedy0.com"), client(1), greedy.collect());
    registry.ask(DomainName(u"greedy1.com"), client(1), greedy.collect());
    // The numbers 2 to 13 give twelve clients with one name each. All of them ask before the first
    // answer can arrive, so they stand in the queue while greedy1 still waits.
    for (int other = 2; other < 14; ++other)
        registry.ask(DomainName(QStringLiteral("other%1.com").arg(other)), client(other), others.collect());
    QTRY_COMPARE_WITH_TIMEOUT(greedy.list, (QList{Answer::Registered, Answer::Unknown}), 5000);
    // The last of the twelve starts after 12 × 300 ms = 3.6 s and is still answered, so the time a
    // check may wait is not the same two seconds for everyone.
    QTRY_COMPARE_WITH_TIMEOUT(others.list, QList<Answer>(12, Answer::Registered), 8000);
    // The "cannot tell" came from the queue: the name never reached the registry, not even as a
    // request that was given up.
    QVERIFY(!rig.rdap.requests().contains(u"greedy1.com"_s));
}

// .de answered by a held RDAP server, .com at once by WHOIS; all requests sent at once
// on one connection.
void TestRegistryLookups::pipelinedAnswersKeepRequestOrder_data()
{
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QStringList>("pages");
    // How many of a row's lookups the fake is holding, which the test waits for before it goes on.
    // Names that begin with "taken-" are the held ones.
    QTest::addColumn<int>("slow");

    const QString registered = QStringLiteral("registered.htm");
    const QString free = QStringLiteral("free.htm");
    QTest::newRow("slow registered, then fast free") << QByteArrayList{"taken-c.de", "free-b.com"}
                                                     << QStringList{registered, free} << 1;
    QTest::newRow("fast free, then slow registered") << QByteArrayList{"free-b.com", "taken-c.de"}
                                                     << QStringList{free, registered} << 1;
    // The second entry is turned down for its underscore without any lookup, and could be answered
    // at once. Its page still has to wait behind the first.
    QTest::newRow("slow registered, then syntax check") << QByteArrayList{"taken-c.de", "a_b.de"}
                                                        << QStringList{registered, QStringLiteral("syntax.htm")} << 1;
    QTest::newRow("slow registered, then other suffix") << QByteArrayList{"taken-c.de", "a.xyz"}
                                                        << QStringList{registered, QStringLiteral("typ.htm")} << 1;
    QTest::newRow("slow, fast, slow") << QByteArrayList{"taken-c.de", "free-b.com", "taken-d.de"}
                                      << QStringList{registered, free, registered} << 2;
}

void TestRegistryLookups::pipelinedAnswersKeepRequestOrder()
{
    QFETCH(QByteArrayList, entries);
    QFETCH(QStringList, pages);
    QFETCH(int, slow);
    Rig rig;
    rig.useRdap(QStringLiteral("de"), Rdap::Domain);
    rig.useWhois(QStringLiteral("com"), Whois::Reply, QByteArray("No match for \"%1\"."));
    rig.config.limits.lookupTimeout = 10s;
    rig.rdap.hold = true;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(server.serverPort());
    // The requests are joined and sent in one go, so the later ones are there before the first has
    // its answer.
    QByteArray requests;
    for (const QByteArray& entry : entries)
        requests += RawHttpConnection::check(entry);
    connection.send(requests);
    QTRY_COMPARE(rig.rdap.inFlight(), slow);

    // The fast answers are there before the slow ones: each asked once more on another
    // connection, which is answered only once the service has it.
    RawHttpConnection other(server.serverPort());
    for (const QByteArray& entry : entries) {
        if (!entry.startsWith("taken-")) {
            other.send(RawHttpConnection::check(entry));
            // next() returns when the response is there. That the entry is answered here, with the
            // .de lookups still held, proves that its answer does not depend on them.
            QVERIFY(other.next());
        }
    }
    rig.rdap.release();
    QStringList answered;
    // HTTP/1.1 responses carry no mark of their request, so a client matches them by order alone.
    // One swapped pair would show the first name's page as the second's.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<RawResponse> response = connection.next();
        QVERIFY(response);
        answered.append(response->page());
    }
    QCOMPARE(answered, pages);
}

// One client's pipelined checks wait for a registry that does not answer, and more of
// them wait unread; another client's check that needs no lookup is answered meanwhile.
void TestRegistryLookups::checkWithoutLookupIsAnsweredWhateverWaits_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("page");

    QTest::newRow("syntax check") << RawHttpConnection::check("a_b.de") << QStringLiteral("syntax.htm");
    QTest::newRow("other suffix") << RawHttpConnection::check("a.xyz") << QStringLiteral("typ.htm");
    QTest::newRow("cached answer") << RawHttpConnection::check("cached.de") << QStringLiteral("registered.htm");
    // This request is for a page itself and gets no redirect, so the status stands in for the
    // page's name.
    QTest::newRow("result page") << RawHttpConnection::request("/avelin/free.htm") << QStringLiteral("200");
}

void TestRegistryLookups::checkWithoutLookupIsAnsweredWhateverWaits()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, page);
    Rig rig;
    rig.use(QStringLiteral("de"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection greedy(server.serverPort());
    // Puts cached.de into the cache, which has to happen before the hold is set, or this check
    // would wait like the others.
    greedy.send(RawHttpConnection::check("cached.de"));
    QVERIFY(greedy.next());
    rig.rdap.hold = true;
    QByteArray flood;
    for (int i = 0; i < 200; ++i)
        flood += RawHttpConnection::check("flood" + QByteArray::number(i) + ".de");
    greedy.send(flood);
    // Of the 200 names only two reach the registry, the limit per host; the rest wait inside the
    // service or unread on the connection.
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    // A different client address, so that anything the service allows per client is not already
    // used up by the greedy one.
    RawHttpConnection other(server.serverPort(), client(2));
    other.send(request);
    const std::optional<RawResponse> response = other.next();
    QVERIFY(response);
    QCOMPARE(response->page(), page);
    // Still two in flight: the answer came while the registry was silent, not because a lookup had
    // ended and made way.
    QCOMPARE(rig.rdap.inFlight(), 2);
}

// Whatever the connection's own timeouts, it stays while its check is asked.
void TestRegistryLookups::slowCheckKeepsItsConnection()
{
    Rig rig;
    rig.use(QStringLiteral("de"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    HttpLimits http;
    // Both far shorter than the time this check takes. Either of them would close the connection
    // if it ran on while the answer is pending.
    http.headerTimeout = 50ms;
    http.keepAliveTimeout = 50ms;
    rig.rdap.hold = true;
    CheckServer server(rig.config, http);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(server.serverPort());
    connection.send(RawHttpConnection::check("beispiel.de"));
    QTRY_COMPARE(rig.rdap.inFlight(), 1);
    // Four times the timeouts, so that a timer still running would have gone off before the answer
    // is released.
    QTest::qWait(200);
    rig.rdap.release();
    const std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("registered.htm"));
}

// No connection waiting for its answer is closed to make room, not even one whose
// request came with it: the new client's waits until one has its answer.
void TestRegistryLookups::fullServerWaitsForABusyConnection()
{
    Rig rig;
    rig.use(QStringLiteral("de"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    HttpLimits http;
    // Two places for three connections. The third asks for something that needs no lookup, so only
    // the lack of a place can delay it.
    http.connectionsHeld = 2;
    rig.rdap.hold = true;
    CheckServer server(rig.config, http);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection first(server.serverPort());
    RawHttpConnection second(server.serverPort());
    RawHttpConnection third(server.serverPort());
    first.send(RawHttpConnection::check("first.de"));
    second.send(RawHttpConnection::check("second.de"));
    third.send(RawHttpConnection::check("a_b.de"));
    // Both places now belong to checks that are waiting for the registry, which is the state in
    // which closing one would lose an answer.
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    rig.rdap.release();
    for (RawHttpConnection* connection : {&first, &second}) {
        const std::optional<RawResponse> response = connection->next();
        QVERIFY(response);
        QCOMPARE(response->page(), QStringLiteral("registered.htm"));
    }
    // The third connection gets its page in the end: it was kept waiting, not refused, and is
    // served once a place is free.
    const std::optional<RawResponse> response = third.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("syntax.htm"));
}

// Runs the tests with an event loop but without a window system, so they also work on a machine
// with no display. The include below is needed because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestRegistryLookups)
#include "tst_registrylookups.moc"
