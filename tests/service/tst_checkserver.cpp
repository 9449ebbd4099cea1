/*
 * Runs a CheckServer inside the test process on a loopback port and checks what clients see of it:
 * the page an entry leads to, the requests it answers or refuses, the moment a connection ends and
 * the lines in the access log. A Rig bundles a listening server with a ServiceClient, which asks
 * about domain names, while RawHttpConnection sends exact bytes where the framing of a request
 * matters. Slots ending in _data supply the rows for the slot of the same name, and each row
 * starts from a fresh server, so no connection or limit carries over.
 */
#include "contract/ResultPage.h"
#include "service/http/AccessLog.h"
#include "service/CheckServer.h"
#include "tests/service/NoRegistry.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/RawHttpConnection.h"
#include "tests/service/ServiceClient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

// Registers HttpLimits with Qt's meta-type system, so that waitingConnectionsAreClosed can carry a
// whole set of limits in one data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(HttpLimits)

namespace {

// A server on the offline registry in data/registered.txt.
struct Rig
{
    // Only the registry file is set in the configuration; the other three fields keep their empty
    // defaults. Without a second argument the server runs with the limits HttpLimits itself starts
    // out with.
    explicit Rig(const QString& registryFile, const HttpLimits& http = {})
        : server(RegistryConfig{registryFile, {}, {}, {}}, http)
    {
    }

    // The three members are initialised in the order they are declared, and each needs the one
    // before it: listen is called on a finished server, and the client asks for the port only once
    // listen has run. Reordering them would break the Rig without any change to the constructor.
    CheckServer server;
    // Port 0 lets the system pick a free port, so tests can run side by side. A failure is kept
    // here instead of being reported, because a constructor cannot end a test; every test that
    // builds a Rig therefore checks this first.
    Result<void> listening = server.listen(QHostAddress::LocalHost, 0);
    // Takes its port from the running server, as the number is known only after listen.
    ServiceClient client{server.serverPort()};
};

QString registryFixture()
{
    // Looks for the file relative to this source and the build folder, so the test does not depend
    // on the directory it is started from. The result is an empty string if the file is not found.
    return QFINDTESTDATA("data/registered.txt");
}

// The connections the server holds besides the one that asks, by its own count.
int otherConnections(quint16 port)
{
    // This connection is itself open while the server counts, which is why 1 is taken off at the
    // end: a count of 1 means that nobody else is connected and gives 0.
    RawHttpConnection connection(port);
    // Closed by the server once answered, so that it is gone before the next one asks.
    connection.send(RawHttpConnection::request("/metrics", "Connection: close\r\n"));
    const std::optional<RawResponse> response = connection.next();
    // The line break in front ties the match to the start of a line, so that a comment line naming
    // the metric is passed over. The blank at the end keeps a metric with a longer name from
    // matching.
    const QByteArray name("\navelin_http_connections_open ");
    const qsizetype at = response ? response->body.indexOf(name) : -1;
    // Without an answer, or without the metric in it, the result is -1. A caller waiting for 0
    // then fails instead of taking a missing figure for an empty server.
    return at < 0 ? -1 : response->body.mid(at + name.size()).split('\n').first().toInt() - 1;
}

HttpLimits timeouts(std::chrono::milliseconds header, std::chrono::milliseconds keepAlive)
{
    // Only these two limits change; the linger timeout and the number of connections held stay at
    // their defaults unless the caller sets them afterwards.
    HttpLimits limits;
    limits.headerTimeout = header;
    limits.keepAliveTimeout = keepAlive;
    return limits;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot with a _data partner runs once for each row of it, so a new table needs no entry
// beyond its declaration. QVERIFY and QCOMPARE return from the slot on failure, which ends that
// row and lets the next one run.
class TestCheckServer : public QObject
{
    Q_OBJECT

private slots:
    void entryLeadsToPage_data();
    void entryLeadsToPage();
    void rawQueryLeadsToPage_data();
    void rawQueryLeadsToPage();
    void plainTargetReadAsAnyOther_data();
    void plainTargetReadAsAnyOther();
    void routes_data();
    void routes();
    void connectionIsKeptOrClosed_data();
    void connectionIsKeptOrClosed();
    void pipelinedChecksAreAnsweredInOrder();
    void halfClosedClientGetsItsAnswer();
    void lastAnswerEndsTheConnection_data();
    void lastAnswerEndsTheConnection();
    void drainingEndsWithTheLinger();
    void waitingConnectionsAreClosed_data();
    void waitingConnectionsAreClosed();
    void fullServerMakesRoomForANewClient();
    void clientGoneAtOnceLeavesNoPlaceTaken();
    void registryFileErrors_data();
    void registryFileErrors();
    void registryFromPipe();
    void busyPortIsReported();
    void accessLogIsCombined_data();
    void accessLogIsCombined();
    void everyThreadLogsWhatItRefuses();
};

// Entries as the window sends them: percent-encoded as a query value.
void TestCheckServer::entryLeadsToPage_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");

    // The four possible outcomes: a supported name that is not listed, a supported name that is
    // listed, an entry that is no registrable name, and a well-formed name whose ending is none of
    // the ten supported ones.
    const QString free = QStringLiteral("free.htm");
    const QString registered = QStringLiteral("registered.htm");
    const QString syntax = QStringLiteral("syntax.htm");
    const QString typ = QStringLiteral("typ.htm");

    QTest::newRow("free") << QStringLiteral("example.de") << free;
    QTest::newRow("listed") << QStringLiteral("vergeben.de") << registered;
    QTest::newRow("upper case") << QStringLiteral("VERGEBEN.De") << registered;
    // Listed and entered names have to meet in one form, whichever way each was written. Here
    // müller.de and Müller both become xn--mller-kva.de; the two rows below cover the ACE form on
    // the side of the entry and on the side of the file.
    QTest::newRow("umlaut, listed as Müller") << QStringLiteral("müller.de") << registered;
    QTest::newRow("ACE of a listed umlaut") << QStringLiteral("xn--mller-kva.de") << registered;
    QTest::newRow("umlaut listed as ACE") << QStringLiteral("bücher.com") << registered;
    QTest::newRow("line with blanks in file") << QStringLiteral("beispiel.ws") << registered;
    // This is bücher.net. The name listed is bücher.com, so a match on the label alone would
    // wrongly give the registered page.
    QTest::newRow("ACE label") << QStringLiteral("xn--bcher-kva.net") << free;
    QTest::newRow("ACE of nothing") << QStringLiteral("xn--a.de") << syntax;
    QTest::newRow("ACE cut short") << QStringLiteral("xn--9.de") << syntax; // £ is xn--9a
    QTest::newRow("ACE cut short, with a capital") << QStringLiteral("xn--Nb.de") << syntax; // ° is xn--nba
    QTest::newRow("one letter") << QStringLiteral("a.de") << free;
    QTest::newRow("digits") << QStringLiteral("123.com") << free;
    // Double hyphens are refused only in the third and fourth place, where an ACE prefix such as
    // xn-- has them. In a--b-c they are the second and third character, so the name is valid; in
    // ab--c of the next row they are the third and fourth.
    QTest::newRow("inner hyphens") << QStringLiteral("a--b-c.org") << free;
    QTest::newRow("hyphens where a prefix goes") << QStringLiteral("ab--c.de") << syntax;
    // A DNS label holds 63 characters at most, so this row and the next stand on either side of
    // the limit.
    QTest::newRow("63 characters") << QString(63, u'a') + QStringLiteral(".info") << free;
    QTest::newRow("64 characters") << QString(64, u'a') + QStringLiteral(".info") << syntax;
    QTest::newRow("leading hyphen") << QStringLiteral("-abc.de") << syntax;
    QTest::newRow("trailing hyphen") << QStringLiteral("abc-.de") << syntax;
    // Three labels are one too many here, because de is the whole suffix. In example.com.ag below,
    // com.ag counts as the suffix and leaves a single label in front, so that entry is a name,
    // only not a supported one.
    QTest::newRow("three labels") << QStringLiteral("www.example.de") << syntax;
    // A name, though under none of the ten.
    QTest::newRow("second-level suffix") << QStringLiteral("example.co.uk") << typ;
    // The last label ag is one of the ten, yet the name is registered under com.ag, which is not.
    // Looking at the last label alone would give the free page.
    QTest::newRow("second-level suffix under one of the ten") << QStringLiteral("example.com.ag") << typ;
    // Nobody registers a public suffix itself.
    QTest::newRow("public suffix") << QStringLiteral("co.uk") << syntax;
    QTest::newRow("public suffix under one of the ten") << QStringLiteral("com.ag") << syntax;
    QTest::newRow("four labels") << QStringLiteral("www.example.co.uk") << syntax;
    QTest::newRow("trailing dot") << QStringLiteral("example.de.") << syntax;
    QTest::newRow("no suffix") << QStringLiteral("example") << syntax;
    QTest::newRow("no label") << QStringLiteral(".de") << syntax;
    // Blanks at either end are not trimmed by the service: the entry counts exactly as it was
    // typed.
    QTest::newRow("leading blank") << QStringLiteral(" example.de") << syntax;
    QTest::newRow("trailing blank") << QStringLiteral("example.de ") << syntax;
    QTest::newRow("inner blank") << QStringLiteral("exa mple.de") << syntax;
    QTest::newRow("underscore") << QStringLiteral("ex_ample.de") << syntax;
    QTest::newRow("asterisk") << QStringLiteral("*") << syntax;
    QTest::newRow("wildcard") << QStringLiteral("example.*") << syntax;
    QTest::newRow("asterisk label") << QStringLiteral("*.de") << syntax;
    // Arrives as U+FFFD, which no name holds either.
    QTest::newRow("noncharacter") << QStringLiteral("a\uFFFF.de") << syntax;
    QTest::newRow("empty") << QString() << syntax;
    // Encoded by the client, the ampersand stays part of the one value and makes the name invalid.
    // Were it sent bare, the value would end at example.de, as the row with a second value in
    // rawQueryLeadsToPage_data shows.
    QTest::newRow("query in the entry") << QStringLiteral("example.de&domain=vergeben.de") << syntax;
    // The entry is spelled like the file name of a result page. It has to be judged as a name with
    // an unsupported ending, and must not lead to the page it happens to name.
    QTest::newRow("marker in the entry") << QStringLiteral("free.htm") << typ;
    QTest::newRow("other suffix") << QStringLiteral("example.xyz") << typ;
    QTest::newRow("internationalised suffix") << QStringLiteral("example.рф") << typ;
    // One row for each of the ten supported suffixes, with a label that is not listed. Dropping a
    // suffix from the service would turn its row from the free page to the typ page.
    for (const QString& suffix : {QStringLiteral("de"), QStringLiteral("com"), QStringLiteral("net"),
                                  QStringLiteral("org"), QStringLiteral("info"), QStringLiteral("biz"),
                                  QStringLiteral("ws"), QStringLiteral("ag"), QStringLiteral("us"),
                                  QStringLiteral("as")})
        QTest::addRow("supported .%s", qPrintable(suffix)) << QStringLiteral("frei.") + suffix << free;
}

void TestCheckServer::entryLeadsToPage()
{
    QFETCH(QString, entry);
    QFETCH(QString, page);
    Rig rig(registryFixture());
    QVERIFY2(rig.listening, qPrintable(rig.listening.reason()));
    QCOMPARE(rig.client.pageFor(entry), page);
}

// Query values as they may arrive from anything that is not the window.
void TestCheckServer::rawQueryLeadsToPage_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("page");

    // Hex 65 is the letter e, so the name asked for is example.de. Escapes are undone before the
    // name is judged, even where none was needed.
    QTest::newRow("escaped letter") << QByteArray("%65xample.de") << QStringLiteral("free.htm");
    QTest::newRow("escaped dot") << QByteArray("vergeben%2Ede") << QStringLiteral("registered.htm");
    QTest::newRow("lower-case escapes") << QByteArray("m%c3%bcller.de") << QStringLiteral("registered.htm");
    QTest::newRow("plus is no blank") << QByteArray("exa+mple.de") << QStringLiteral("syntax.htm");
    // FC is ü in Latin-1, but no valid UTF-8 sequence starts with it. The value is refused instead
    // of being read in another encoding, where it would be the listed müller.de.
    QTest::newRow("not UTF-8") << QByteArray("m%FCller.de") << QStringLiteral("syntax.htm");
    QTest::newRow("escaped slash") << QByteArray("a%2Fb.de") << QStringLiteral("syntax.htm");
    QTest::newRow("escaped NUL") << QByteArray("a%00.de") << QStringLiteral("syntax.htm");
    // The first value decides. Had the second been taken, frei.de would give the free page.
    QTest::newRow("second value ignored") << QByteArray("vergeben.de&domain=frei.de")
                                          << QStringLiteral("registered.htm");
    // Zero-width spaces vanish in the ACE form, so these stay valid names however
    // long they are; only the length of the value as sent decides.
    const QByteArray zeroWidthSpaces = QByteArray("%E2%80%8B").repeated(110);
    // Each zero-width space takes nine characters when escaped, so the value has 7 + 110 * 9 + 3 =
    // 1000. The row below adds one letter and is refused for its length alone.
    QTest::newRow("1000 characters") << QByteArray(7, 'a') + zeroWidthSpaces + QByteArray(".de")
                                     << QStringLiteral("free.htm");
    QTest::newRow("1001 characters") << QByteArray(8, 'a') + zeroWidthSpaces + QByteArray(".de")
                                     << QStringLiteral("syntax.htm");
}

void TestCheckServer::rawQueryLeadsToPage()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, page);
    Rig rig(registryFixture());
    QVERIFY(rig.listening);
    // The value goes into the query as it stands, without the encoding that pageFor applies to an
    // entry. Only this way can malformed escapes and a second parameter reach the server.
    QCOMPARE(ServiceClient::page(rig.client.check(value)), page);
}

// Requests as any client may send them, each on a connection of its own: the answer,
// and whether the server closes the connection after it. One it keeps must still
// answer a next request on it.
void TestCheckServer::routes_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");

    const auto get = [](const QByteArray& target, const QByteArray& headers = QByteArray()) {
        return RawHttpConnection::request(target, headers);
    };
    const QByteArray check("/cgi-bin/avelin/avelin.cgi?domain=a.de");
    const QByteArray page("/avelin/free.htm");
    const QString free = QStringLiteral("Ist noch verfügbar!");
    // Stands for no text to look for. An empty string is found in any body, so the HEAD row, which
    // has status 200 and no body, passes the text check as well.
    const QString none;

    // Takes its rows from the table of pages itself, so a page added there is tested without a
    // change here. The file name is used as a C string for the row's name and so has to be
    // zero-terminated.
    for (const ResultPage& resultPage : resultPages)
        QTest::addRow("%s", resultPage.file.data())
            << get(resultPage.path()) << 200 << QString::fromUtf16(resultPage.heading) << false;
    QTest::newRow("page with query") << get("/avelin/free.htm?x=1") << 200 << free << false;
    // HEAD gets the status and headers of a GET without the body, and the connection stays usable
    // after it.
    QTest::newRow("page without its body") << RawHttpConnection::request(page, {}, "HEAD") << 200 << none
                                           << false;
    QTest::newRow("absolute target") << get("http://127.0.0.1/avelin/free.htm") << 200 << free << false;
    QTest::newRow("blank line before the request") << "\r\n" + get(page) << 200 << free << false;
    QTest::newRow("other page") << get("/avelin/other.htm") << 404 << none << false;
    // The dot in a page's address matches a dot only. A route used as an unescaped regular
    // expression would accept this target.
    QTest::newRow("page name as pattern") << get("/avelin/freeXhtm") << 404 << none << false;
    QTest::newRow("below a page") << get("/avelin/free.htm/x") << 404 << none << false;
    // "/" is the check page (tst_webroutes); the folder of the result pages is none.
    QTest::newRow("the pages' folder") << get("/avelin/") << 404 << none << false;
    QTest::newRow("CGI name as pattern") << get("/cgi-bin/avelin/avelinXcgi?domain=a.de") << 404 << none
                                         << false;
    QTest::newRow("below the CGI") << get("/cgi-bin/avelin/avelin.cgi/x?domain=a.de") << 404 << none << false;
    QTest::newRow("POST to the CGI") << RawHttpConnection::request(check, {}, "POST") << 404 << none << false;
    QTest::newRow("POST to a page") << RawHttpConnection::request(page, {}, "POST") << 404 << none << false;
    // A length of 0 announces that there is no body, so the request passes; the rule against
    // bodies looks at the length and not at the mere presence of the header.
    QTest::newRow("no body, said so") << get(page, "Content-Length: 0\r\n") << 200 << free << false;

    // No request of the service has a body: any body is refused before it is read,
    // and so is every framing of one that two readers could take differently.
    QTest::newRow("body") << get(page, "Content-Length: 5\r\n") + "hello" << 413 << none << true;
    // A POST's body is read, and the check address takes none.
    QTest::newRow("body to the CGI") << RawHttpConnection::request(check, "Content-Length: 5\r\n", "POST")
                                            + "hello"
                                     << 404 << none << false;
    // Only ten bytes of the announced 1073741824 are ever sent. The 413 has to come from the
    // header alone, as a server waiting for the rest would never answer.
    QTest::newRow("a gigabyte announced") << get(page, "Content-Length: 1073741824\r\n") + "some of it" << 413
                                          << none << true;
    QTest::newRow("chunked body") << get(page, "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n"
                                  << 413 << none << true;
    // With both headers present one reader would go by the length and another by the chunks, and
    // they would disagree on where the next request starts. Such framing is malformed and gets
    // 400, while a clear but unwanted body gets 413.
    QTest::newRow("Content-Length and Transfer-Encoding")
        << get(page, "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n" << 400 << none << true;
    // Refused although both say 0: repetition alone is enough, whether or not the values agree.
    QTest::newRow("two Content-Lengths") << get(page, "Content-Length: 0\r\nContent-Length: 0\r\n") << 400
                                         << none << true;
    QTest::newRow("two Content-Lengths that differ")
        << get(page, "Content-Length: 0\r\nContent-Length: 5\r\n") + "hello" << 400 << none << true;
    QTest::newRow("Content-Length as a list") << get(page, "Content-Length: 0, 0\r\n") << 400 << none << true;
    QTest::newRow("Content-Length not a number") << get(page, "Content-Length: -1\r\n") << 400 << none << true;

    // A request line of 8 KiB and headers of 32 KiB at most, each with its line ends,
    // and a header line of 8 KiB.
    const auto filled = [](const QByteArray& start, qsizetype size) { return start + QByteArray(size - start.size(), 'a'); };
    // The fixed part of a request line is 15 bytes with its line end, which leaves 8177 for the
    // target. The row at the limit then sends exactly 8192 bytes, the next one 8193.
    const qsizetype requestLineRest = QByteArray("GET  HTTP/1.1\r\n").size();
    QTest::newRow("request line of 8 KiB") << get(filled("/avelin/free.htm?", 8192 - requestLineRest)) << 200
                                           << free << false;
    QTest::newRow("request line over 8 KiB") << get(filled("/avelin/free.htm?", 8193 - requestLineRest)) << 414
                                             << none << true;
    const qsizetype hostLine = QByteArray("Host: 127.0.0.1\r\n").size();
    // 8190 characters and the two of the line end make 8192, the longest header line accepted. The
    // row over the limit has 8191 and the line end, 8193 in all.
    const QByteArray header8k = filled("X-Filler: ", 8190) + "\r\n";
    QTest::newRow("header line of 8 KiB") << get(page, header8k) << 200 << free << false;
    QTest::newRow("header line over 8 KiB") << get(page, filled("X-Filler: ", 8191) + "\r\n") << 400 << none
                                            << true;
    // The headers add up to 32768 bytes: 17 for the Host line, three full lines of 8192, a last
    // line of 8171 + 2, and 2 for the blank line that ends them. The row below has one character
    // more and is refused, though each of its lines is within the limit for a single line.
    QTest::newRow("headers of 32 KiB")
        << get(page, header8k.repeated(3) + filled("X-Filler: ", 8192 - hostLine - 2 - 2) + "\r\n") << 200
        << free << false;
    QTest::newRow("headers over 32 KiB")
        << get(page, header8k.repeated(3) + filled("X-Filler: ", 8192 - hostLine - 2 - 1) + "\r\n") << 400
        << none << true;

    // HTTP/1.1 requires exactly one Host header. Here it is left out; in the next row the added
    // one joins the one that RawHttpConnection::request writes.
    QTest::newRow("no Host") << QByteArray("GET /avelin/free.htm HTTP/1.1\r\n\r\n") << 400 << none << true;
    QTest::newRow("two Hosts") << get(page, "Host: 127.0.0.2\r\n") << 400 << none << true;
    // The request is well formed apart from its version, so the answer is 505. A version that is
    // missing or misspelled makes the request line itself invalid and gives 400, as the next rows
    // show.
    QTest::newRow("HTTP/2.0") << QByteArray("GET /avelin/free.htm HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n") << 505
                              << none << true;
    QTest::newRow("no version") << QByteArray("GET /avelin/free.htm\r\n\r\n") << 400 << none << true;
    QTest::newRow("version in lower case") << QByteArray("GET /avelin/free.htm http/1.1\r\nHost: a\r\n\r\n")
                                           << 400 << none << true;
    QTest::newRow("two blanks in the request line")
        << QByteArray("GET  /avelin/free.htm HTTP/1.1\r\nHost: a\r\n\r\n") << 400 << none << true;
    QTest::newRow("target without a slash") << get("avelin/free.htm") << 400 << none << true;
    // A line starting with a blank would continue the header above it. This old form is refused
    // instead of being joined.
    QTest::newRow("folded header") << get(page, "X-Filler: a\r\n b\r\n") << 400 << none << true;
    // Taken leniently this would be a Content-Length of 5, and ignored as an unknown header it
    // would leave the body behind as the next request. Refusing it avoids both readings.
    QTest::newRow("blank before the colon") << get(page, "Content-Length : 5\r\n") + "hello" << 400 << none
                                            << true;
    QTest::newRow("CR of its own") << get(page, "X-Filler: a\rContent-Length: 5\r\n") + "hello" << 400 << none
                                   << true;
    // The size of 18 is given because a plain C string would end at the NUL: 16 characters of
    // path, the NUL and the x.
    QTest::newRow("NUL in the target") << get(QByteArray("/avelin/free.htm\0x", 18)) << 400 << none << true;
}

void TestCheckServer::routes()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    Rig rig(registryFixture());
    QVERIFY(rig.listening);
    RawHttpConnection connection(rig.server.serverPort());
    connection.send(request);
    // The answer to a HEAD may state the length of a body that never follows. The reader has to be
    // told so, or it would wait for one.
    const std::optional<RawResponse> response = connection.next(!request.startsWith("HEAD"));
    QVERIFY(response);
    QCOMPARE(response->status, status);
    // Type, caching and text are checked for result pages only; of a refusal just the status and
    // the fate of the connection matter here.
    if (status == 200) {
        QCOMPARE(response->headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
        // A browser may keep the page and end later checks on it.
        QVERIFY(response->headers.value("cache-control").startsWith("max-age="));
        QVERIFY(QString::fromUtf8(response->body).contains(text));
    }
    // An empty value means that the header is absent. A kept HTTP/1.1 connection needs no mention,
    // a closing one is announced.
    QCOMPARE(response->headers.value("connection"), closes ? QByteArray("close") : QByteArray());
    if (closes) {
        QVERIFY(connection.waitForClose());
        return;
    }
    // Shows that the server found the true end of the first request. In the row with a body to the
    // CGI, a hello left unread would run into this request line, and the answer would not be 200.
    connection.send(RawHttpConnection::request("/avelin/free.htm"));
    const std::optional<RawResponse> after = connection.next();
    QVERIFY(after);
    QCOMPARE(after->status, 200);
    // The text stops before the ü, so that plain ASCII bytes are compared and no decoding is
    // needed.
    QVERIFY(after->body.contains("Ist noch verf"));
}

void TestCheckServer::connectionIsKeptOrClosed_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("connectionHeader"); // empty: none
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QByteArray>("answered"); // the answer's Connection header

    // HTTP/1.1 keeps a connection unless told otherwise, and HTTP/1.0 closes it unless asked to
    // keep it. The answer names only what departs from the default of the client's version or ends
    // the connection.
    QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << QByteArray() << true << QByteArray();
    QTest::newRow("HTTP/1.1, close") << QByteArray("HTTP/1.1") << QByteArray("close") << false
                                     << QByteArray("close");
    QTest::newRow("HTTP/1.1, Close") << QByteArray("HTTP/1.1") << QByteArray("Close") << false
                                     << QByteArray("close");
    // In a list close wins over keep-alive, for 1.1 here and for 1.0 further down.
    QTest::newRow("HTTP/1.1, close in a list") << QByteArray("HTTP/1.1") << QByteArray("keep-alive, close")
                                               << false << QByteArray("close");
    QTest::newRow("HTTP/1.1, keep-alive") << QByteArray("HTTP/1.1") << QByteArray("keep-alive") << true
                                          << QByteArray();
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << QByteArray() << false << QByteArray("close");
    // A 1.0 client expects the connection to close, so its wish is confirmed in the answer.
    // Without the header it could not know that the connection stays open.
    QTest::newRow("HTTP/1.0, keep-alive") << QByteArray("HTTP/1.0") << QByteArray("Keep-Alive") << true
                                          << QByteArray("keep-alive");
    QTest::newRow("HTTP/1.0, keep-alive and close") << QByteArray("HTTP/1.0") << QByteArray("keep-alive, close")
                                                    << false << QByteArray("close");
    // Read as 1.1, the newest version the service speaks.
    QTest::newRow("HTTP/1.2") << QByteArray("HTTP/1.2") << QByteArray() << true << QByteArray();
}

void TestCheckServer::connectionIsKeptOrClosed()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, connectionHeader);
    QFETCH(bool, kept);
    QFETCH(QByteArray, answered);
    Rig rig(registryFixture());
    QVERIFY(rig.listening);
    RawHttpConnection connection(rig.server.serverPort());
    // Written by hand because the version varies from row to row. Without a header to send, the
    // Connection line is left out altogether instead of being sent empty.
    const QByteArray request = "GET /cgi-bin/avelin/avelin.cgi?domain=vergeben.de " + version
        + "\r\nHost: 127.0.0.1\r\n"
        + (connectionHeader.isEmpty() ? QByteArray() : "Connection: " + connectionHeader + "\r\n") + "\r\n";
    connection.send(request);
    const std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("registered.htm"));
    QCOMPARE(response->headers.value("connection"), answered);
    if (!kept) {
        QVERIFY(connection.waitForClose());
        return;
    }
    // Only a second answer proves that the connection was kept; an open socket alone could still
    // be about to close.
    connection.send(request);
    QVERIFY(connection.next());
}

// More requests at once than the server reads ahead, answered in the order they came.
void TestCheckServer::pipelinedChecksAreAnsweredInOrder()
{
    Rig rig(registryFixture());
    QVERIFY(rig.listening);
    RawHttpConnection connection(rig.server.serverPort());
    QByteArray requests;
    QStringList expected;
    for (int i = 0; i < 100; ++i) {
        // Every third name is listed, starting with the first, which makes 34 of the 100. The
        // uneven pattern shows an answer that is lost, doubled or out of place.
        const bool listed = i % 3 == 0;
        requests += RawHttpConnection::check(listed ? "vergeben.de" : "frei" + QByteArray::number(i) + ".de");
        expected.append(listed ? QStringLiteral("registered.htm") : QStringLiteral("free.htm"));
    }
    // All requests go out in one piece, before any answer is read. The server therefore has to
    // hold or leave unread what it cannot handle yet, without losing any of it.
    connection.send(requests);
    QStringList pages;
    while (pages.size() < expected.size()) {
        const std::optional<RawResponse> response = connection.next();
        // A connection closed too early yields no response and ends the test here, so the loop
        // cannot run on without progress.
        QVERIFY(response);
        pages.append(response->page());
    }
    QCOMPARE(pages, expected);
}

// `nc -N` sends its request and the end of its stream, and waits for the answer, which
// here needs a registry's lookup: the end of the stream is no reason to drop it.
void TestCheckServer::halfClosedClientGetsItsAnswer()
{
    // Declared before the server, and so destroyed after it: the registry is there for as long as
    // the server may ask it.
    FakeRdapServer rdap;
    rdap.behaviour = FakeRdapServer::Behaviour::Domain;
    RegistryConfig config;
    askNoRegistry(config);
    // Set after askNoRegistry, so that nothing it writes into the configuration can displace this
    // entry. Lookups for de go to the fake registry, which answers that the domain exists.
    config.rdapOverrides.insert(QStringLiteral("de"), rdap.base());
    // Built directly, since a Rig configures nothing but a registry file.
    CheckServer server(config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(server.serverPort());
    connection.send(RawHttpConnection::check("vergeben.de"));
    // Follows the request at once, so that the end of the stream can reach the server while the
    // lookup is still under way.
    connection.halfClose();
    const std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("registered.htm"));
    // Nothing more can come: the connection ends with the answer.
    QVERIFY(connection.waitForClose());
}

// Once the last answer is sent the connection ends, also with the client's further
// bytes unread, and long before the linger deadline.
void TestCheckServer::lastAnswerEndsTheConnection_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("status");

    const QByteArray page("/avelin/free.htm");
    const QByteArray another = RawHttpConnection::request(page);
    // The second request must not keep the connection alive: after an answer with close, whatever
    // follows is discarded.
    QTest::newRow("Connection: close, another request behind")
        << RawHttpConnection::request(page, "Connection: close\r\n") + another << 200;
    QTest::newRow("a body, refused") << RawHttpConnection::request(page, "Content-Length: 5\r\n") + "hello" << 413;
    // More than the reader takes: the rest is drained until the client stops sending.
    QTest::newRow("a large body, refused")
        << RawHttpConnection::request(page, "Content-Length: 200000\r\n") + QByteArray(200000, 'x') << 413;
    QTest::newRow("a bad request, more behind") << RawHttpConnection::request(page, "Host: 127.0.0.2\r\n") + another
                                                << 400;
    // The line has over 9000 bytes and neither a header nor the closing blank line follows. The
    // refusal has to come from the length alone, without waiting for a complete head.
    QTest::newRow("request line too long") << "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n" << 414;
    QTest::newRow("HTTP/2.0") << QByteArray("GET / HTTP/2.0\r\nHost: a\r\n\r\n") + another << 505;
    // A reader that takes CR alone as a line end sees a whole request here at once:
    // it is refused at once, not after the header timeout.
    QTest::newRow("bare CR line ends") << QByteArray("GET /avelin/free.htm HTTP/1.1\rHost: a\r\r") << 400;
}

void TestCheckServer::lastAnswerEndsTheConnection()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, status);
    // With every timeout at an hour, none of them can be what ends the connection within the test.
    // A close seen below comes from the answer itself.
    HttpLimits limits = timeouts(1h, 1h);
    limits.lingerTimeout = 1h;
    Rig rig(registryFixture(), limits);
    QVERIFY(rig.listening);
    RawHttpConnection connection(rig.server.serverPort());
    connection.send(sent);
    const std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->status, status);
    QCOMPARE(response->headers.value("connection"), QByteArray("close"));
    // Reports the end of the stream as the client sees it. The server may still hold its side at
    // that moment, which is why its own count is asked for next, repeatedly until it drops to 0.
    QVERIFY(connection.waitForClose());
    // Ended on the server's side as well, not merely shut for writing.
    QTRY_COMPARE(otherConnections(rig.server.serverPort()), 0);
}

// A client that goes on sending after its refusal is read and ignored, while it sends
// and up to the linger deadline at most; it has its answer all the while.
void TestCheckServer::drainingEndsWithTheLinger()
{
    HttpLimits limits;
    // Short enough to pass during the test. The other limits keep their defaults, so this is the
    // one under test.
    limits.lingerTimeout = 300ms;
    Rig rig(registryFixture(), limits);
    QVERIFY(rig.listening);
    RawHttpConnection connection(rig.server.serverPort());
    // The client announces 100000000 bytes and sends 1000 every 10 ms, which would take about 1000
    // seconds. In the 300 ms of the linger only some 30000 arrive, so the end of the body cannot
    // be what closes the connection.
    connection.send(RawHttpConnection::request("/avelin/free.htm", "Content-Length: 100000000\r\n"));
    // Declared after the connection and so destroyed before it, which keeps the lambda's reference
    // to the connection valid for as long as the timer can fire.
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] { connection.send(QByteArray(1000, 'x')); });
    // The timer fires only while events are processed, so the sends fall into the waits below and
    // go on after the refusal has arrived.
    sender.start(10ms);
    const std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->status, 413);
    QVERIFY(connection.waitForClose());
}

// The one short timeout of the row is the one that closes the connection.
void TestCheckServer::waitingConnectionsAreClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<HttpLimits>("limits");

    // In each set the other timeout is an hour. A connection closed by the wrong rule would stay
    // open far too long and fail its row.
    const auto shortHeader = timeouts(50ms, 1h);
    const auto shortKeepAlive = timeouts(1h, 50ms);
    QTest::newRow("nothing sent") << QByteArray() << false << shortHeader;
    QTest::newRow("half a head") << QByteArray("GET /avelin/free.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n") << false
                                 << shortHeader;
    QTest::newRow("idle after an answer") << RawHttpConnection::request("/avelin/free.htm") << true
                                          << shortKeepAlive;
    // The first line of a second request ends the idle state. From then on the header timeout
    // applies again; under the keep-alive timeout of this row the connection would stay open for
    // an hour.
    QTest::newRow("half a head after an answer")
        << RawHttpConnection::request("/avelin/free.htm") + "GET /avelin/free.htm HTTP/1.1\r\n" << true
        << shortHeader;
}

void TestCheckServer::waitingConnectionsAreClosed()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, answered);
    QFETCH(HttpLimits, limits);
    Rig rig(registryFixture(), limits);
    QVERIFY(rig.listening);
    RawHttpConnection connection(rig.server.serverPort());
    connection.send(sent);
    // The answer is read first, so that the wait below is about the idle connection and not about
    // one still being served.
    if (answered)
        QVERIFY(connection.next());
    QVERIFY(connection.waitForClose());
}

// At its limit the server closes the connection nearest its own timeout, the one
// waiting longest for its first request, to take the new client's.
void TestCheckServer::fullServerMakesRoomForANewClient()
{
    HttpLimits limits;
    // Two places for three clients. The first two connect and send nothing; when the third
    // arrives, the first has waited longest and is nearest its header timeout, so it gives up its
    // place.
    limits.connectionsHeld = 2;
    Rig rig(registryFixture(), limits);
    QVERIFY(rig.listening);
    RawHttpConnection first(rig.server.serverPort());
    RawHttpConnection second(rig.server.serverPort());
    RawHttpConnection third(rig.server.serverPort());
    third.send(RawHttpConnection::check("vergeben.de"));
    const std::optional<RawResponse> response = third.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("registered.htm"));
    QVERIFY(first.waitForClose());
    // Only one connection is given up for one new client, so the second is still there once the
    // first has gone.
    QVERIFY(second.isOpen());
}

// The window decides by the markers in the final address alone.
// Gone before its connection was even read: the place it took is free again.
void TestCheckServer::clientGoneAtOnceLeavesNoPlaceTaken()
{
    HttpLimits limits;
    // With a single place, one that stayed taken by a vanished client would be the very place the
    // check at the end needs.
    limits.connectionsHeld = 1;
    Rig rig(registryFixture(), limits);
    QVERIFY(rig.listening);
    for (int i = 0; i < 3; ++i) {
        QTcpSocket gone;
        gone.connectToHost(QHostAddress::LocalHost, rig.server.serverPort());
        // The system completes the handshake by itself, before the server has accepted anything.
        // The client can therefore be gone again by the time the server first looks at the
        // connection.
        QVERIFY(gone.waitForConnected());
        gone.disconnectFromHost();
    }
    RawHttpConnection connection(rig.server.serverPort());
    connection.send(RawHttpConnection::check("vergeben.de"));
    const std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("registered.htm"));
}

void TestCheckServer::registryFileErrors_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::addColumn<QString>("error");

    QTest::newRow("missing file") << QByteArray() << QStringLiteral("kann nicht gelesen werden");
    // The first line is a valid name, so the number in the message has to be that of the faulty
    // line, counted from 1.
    QTest::newRow("no name in line 2") << QByteArray("frei.de\nkein name.de\n")
                                       << QStringLiteral("in Zeile 2 keinen gültigen Domainnamen");
    // A name under any TLD may be listed, one that no TLD holds may not.
    QTest::newRow("no TLD") << QByteArray("example.xyz\nexample.zz\n")
                            << QStringLiteral("in Zeile 2 keinen gültigen Domainnamen");
}

void TestCheckServer::registryFileErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vergeben.txt"));
    // With empty content the file is never created, and the path then points to nothing in an
    // existing folder.
    if (!content.isEmpty()) {
        // The file lives in this block only, so that it is closed, and its content written out,
        // before the server reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    CheckServer server(RegistryConfig{path, {}, {}, {}});
    const Result<void> listening = server.listen(QHostAddress::LocalHost, 0);
    // The fault in the file surfaces as the result of listen: a server that cannot read its
    // registry does not start at all, instead of starting with a partial list.
    QVERIFY(!listening);
    QVERIFY2(listening.reason().contains(error), qPrintable(listening.reason()));
    // The message also has to name the file, so that whoever starts the service knows which one to
    // correct.
    QVERIFY(listening.reason().contains(path));
}

// --registry <(...): the names arrive only once the writer gets to them.
void TestCheckServer::registryFromPipe()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vergeben.fifo"));
    // A FIFO has no size and gives no data until somebody writes, unlike the regular files of the
    // other tests. A reader that trusts the size or stops at the first empty read would find no
    // names.
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    QProcess writer;
    // The path is passed as $0, so it needs no quoting inside the script. Opening descriptor 3
    // connects the writer, and the name follows 0.2 seconds later while the pipe stays open.
    writer.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("exec 3>\"$0\"; sleep 0.2; echo vergeben.de >&3"), path});
    // The writer has to be started first: opening a FIFO normally waits for the other end, and
    // listen would then wait for a process that this test had not started yet.
    Rig rig(path);
    QVERIFY2(rig.listening, qPrintable(rig.listening.reason()));
    QCOMPARE(ServiceClient::page(rig.client.check("vergeben.de")), QStringLiteral("registered.htm"));
    // Together with the listed name above this shows that the content was really read, and that
    // not every name counts as registered.
    QCOMPARE(ServiceClient::page(rig.client.check("frei.de")), QStringLiteral("free.htm"));
    writer.waitForFinished();
    // The script ends with 0 only if its echo succeeded, which it would not have done had the
    // reader closed the pipe too early.
    QCOMPARE(writer.exitCode(), 0);
}

void TestCheckServer::busyPortIsReported()
{
    // Stays alive to the end of the test and holds its port all the while, so the second server is
    // bound to meet it there.
    Rig first(registryFixture());
    QVERIFY(first.listening);
    CheckServer second(RegistryConfig{registryFixture(), {}, {}, {}});
    const Result<void> listening = second.listen(QHostAddress::LocalHost, first.server.serverPort());
    QVERIFY(!listening);
    // The comparison stops before the port number, which differs from run to run.
    QVERIFY2(listening.reason().startsWith(QStringLiteral("Der Prüfdienst kann nicht auf 127.0.0.1:")),
             qPrintable(listening.reason()));
}

void TestCheckServer::accessLogIsCombined_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("logged"); // between the time and the duration
    QTest::addColumn<QByteArray>("source");

    // Takes the whole request line up to the version instead of a target, so that a row can put
    // raw quotes, tabs and control bytes into it.
    const auto get = [](const QByteArray& requestLine, const QByteArray& headers = QByteArray()) {
        return requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    };
    // The quoted request line, the status, the body's size, the referer and the agent.
    const auto logged = [](const QByteArray& requestLine, int status, qsizetype size,
                           const QByteArray& fields = R"("-" "-")") {
        // For a check of vergeben.de this gives the request line in quotes, then 302, 0 and two
        // quoted dashes. Dashes stand for a referer and an agent that were not sent.
        return '"' + requestLine + "\" " + QByteArray::number(status) + ' ' + QByteArray::number(size) + ' '
            + fields;
    };
    // The sizes come from the same functions that produce the bodies, so a new wording on a page
    // does not break the rows.
    const qsizetype page = ResultPage::of(Answer::Free).html().size();
    const qsizetype notFound = HttpResponse::plain(404).body.size();
    const QByteArray check("GET /cgi-bin/avelin/avelin.cgi?domain=");

    // A check is answered with a redirect that has no body, hence 302 and 0. The source is file
    // because the offline list decided; it is none where the entry was no name and nothing was
    // looked up, and a dash where the request was no check.
    QTest::newRow("check") << get(check + "vergeben.de") << logged(check + "vergeben.de HTTP/1.1", 302, 0)
                           << QByteArray("file");
    QTest::newRow("escaped umlaut") << get(check + "m%C3%BCller.de")
                                    << logged(check + "m%C3%BCller.de HTTP/1.1", 302, 0) << QByteArray("file");
    QTest::newRow("no name") << get(check + "a%20b.de") << logged(check + "a%20b.de HTTP/1.1", 302, 0)
                             << QByteArray("none");
    // The raw string carries a delimiter of its own, because the agent ends in a parenthesis
    // followed by a quote, which would close a plain raw string too early.
    QTest::newRow("referer and agent")
        << get("GET /avelin/free.htm", "Referer: http://a.example/x\r\nUser-Agent: curl/7.88.1 (x)\r\n")
        << logged("GET /avelin/free.htm HTTP/1.1", 200, page, R"l("http://a.example/x" "curl/7.88.1 (x)")l")
        << QByteArray("-");
    // The size logged is what was sent, not the length of the page a GET would have brought.
    QTest::newRow("HEAD, no body sent") << QByteArray("HEAD /avelin/free.htm HTTP/1.0\r\n\r\n")
                                        << logged("HEAD /avelin/free.htm HTTP/1.0", 200, 0) << QByteArray("-");
    QTest::newRow("not found") << get("GET /avelin/other.htm")
                               << logged("GET /avelin/other.htm HTTP/1.1", 404, notFound) << QByteArray("-");
    // In the request line a quote and a backslash are logged percent-encoded, as %22 and %5C. In
    // the referer and agent fields the escape is a backslash, x and two hex digits, as the next
    // row shows.
    QTest::newRow("quote in the target") << get(R"(GET /avelin/"x\)")
                                         << logged("GET /avelin/%22x%5C HTTP/1.1", 404, notFound) << QByteArray("-");
    QTest::newRow("quote in the agent") << get("GET /avelin/free.htm", "User-Agent: a\"b\\c\x01\r\n")
                                        << logged("GET /avelin/free.htm HTTP/1.1", 200, page,
                                                  R"("-" "a\x22b\x5Cc\x01")")
                                        << QByteArray("-");
    // Escapes the client sent are logged as they came and are not decoded, so this line end stays
    // six harmless characters within the field.
    QTest::newRow("escaped line end") << get(check + "a.de%0D%0AGET%20/")
                                      << logged(check + "a.de%0D%0AGET%20/ HTTP/1.1", 302, 0) << QByteArray("none");
    QTest::newRow("raw tab") << get(check + "a\t.de") << logged(check + "a%09.de HTTP/1.1", 302, 0)
                             << QByteArray("none");
    QTest::newRow("raw DEL") << get("GET /avelin/\x7f") << logged("GET /avelin/%7F HTTP/1.1", 404, notFound)
                             << QByteArray("-");
    // Refused before any handler sees them, and logged all the same.
    const auto refused = [](int status) { return HttpResponse::plain(status).body.size(); };
    QTest::newRow("body, refused") << get("GET /avelin/free.htm", "Content-Length: 5\r\nUser-Agent: a\r\n") + "hello"
                                   << logged("GET /avelin/free.htm HTTP/1.1", 413, refused(413), R"("-" "a")")
                                   << QByteArray("-");
    QTest::newRow("no Host, refused") << QByteArray("GET /avelin/free.htm HTTP/1.1\r\n\r\n")
                                      << logged("GET /avelin/free.htm HTTP/1.1", 400, refused(400)) << QByteArray("-");
    // A request line that was too long is not logged even in part; a dash takes its place.
    QTest::newRow("request line too long") << get("GET /" + QByteArray(9000, 'a')) << logged("-", 414, refused(414))
                                           << QByteArray("-");
    QTest::newRow("version refused") << QByteArray("GET /avelin/free.htm HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n")
                                     << logged("GET /avelin/free.htm HTTP/2.0", 505, refused(505)) << QByteArray("-");
}

// One line per request in nginx's combined format, with the duration and the source
// after it; no byte of a request can end a field or start a line.
void TestCheckServer::accessLogIsCombined()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, logged);
    QFETCH(QByteArray, source);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("access.log"));
    Rig rig(registryFixture());
    QVERIFY(rig.listening);
    Result<std::unique_ptr<AccessLog>> log = AccessLog::open(path);
    QVERIFY2(log, qPrintable(log.reason()));
    // Hands the log over to the server, before the first connection is made, so that the request
    // below cannot be missed.
    rig.server.setAccessLog(std::move(*log));
    RawHttpConnection connection(rig.server.serverPort());
    connection.send(request);
    // The file is read right after this, without a retry. The test therefore counts on the line
    // being in the file by the time the answer has arrived.
    QVERIFY(connection.next(!request.startsWith("HEAD")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString line = QString::fromLatin1(file.readAll());
    // The anchors span the whole file, so a second entry would fail the match. Both texts are
    // inserted in a single call to arg: an escape such as %22 in the logged text is then not taken
    // for another place marker, as it could be in a second call.
    const QRegularExpression combined(
        QStringLiteral(R"(^127\.0\.0\.1 - - \[\d\d/[A-Z][a-z][a-z]/\d{4}:\d\d:\d\d:\d\d [+-]\d{4}\] )"
                       R"(%1 \d+\.\d{3} %2\n$)")
            .arg(QRegularExpression::escape(QString::fromLatin1(logged)), QString::fromLatin1(source)));
    QVERIFY2(combined.match(line).hasMatch(), qPrintable(line));
}

// The port's connections are spread over the threads: a refusal on any of them is
// in the log, as the one thread's are.
void TestCheckServer::everyThreadLogsWhatItRefuses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("access.log"));
    // The number of workers and the log are both set before listen opens the port, so no
    // connection can arrive without them.
    CheckServer server(RegistryConfig{registryFixture(), {}, {}, {}});
    server.setWorkers(4);
    Result<std::unique_ptr<AccessLog>> log = AccessLog::open(path);
    QVERIFY2(log, qPrintable(log.reason()));
    server.setAccessLog(std::move(*log));
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    constexpr int connections = 24;
    // A refusal ends its connection, so each request needs a new one. The many connections are
    // what gives the different threads their share; with a single one only one thread would be
    // tested.
    for (int i = 0; i < connections; ++i) {
        RawHttpConnection connection(server.serverPort());
        connection.send("GET /avelin/free.htm HTTP/1.1\r\n\r\n"); // no Host
        const std::optional<RawResponse> response = connection.next();
        QVERIFY(response);
        QCOMPARE(response->status, 400);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The blanks on both sides restrict the count to a field of its own, and the request holds no
    // such text. Fewer than 24 would mean that some thread did not log its refusals.
    QCOMPARE(file.readAll().count(" 400 "), connections);
}

void TestCheckServer::plainTargetReadAsAnyOther_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("plain");

    // Only letters, digits, hyphens and dots after the exact path and key count as plain here, and
    // an empty value does too. Anything needing decoding, splitting or normalising has to be
    // declined, even where the result would be a valid name.
    QTest::newRow("name") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=vergeben.de") << true;
    QTest::newRow("capitals, digits, hyphen") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=Ab-9.DE") << true;
    QTest::newRow("empty") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=") << true;
    QTest::newRow("wildcard") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=name.*") << false;
    QTest::newRow("encoded") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=m%C3%BCller.de") << false;
    QTest::newRow("encoded letter") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=%61.de") << false;
    QTest::newRow("plus") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=a+b.de") << false;
    QTest::newRow("second item") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=a.de&domain=b.de") << false;
    QTest::newRow("fragment") << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=a.de#x") << false;
    QTest::newRow("other key first") << QByteArray("/cgi-bin/avelin/avelin.cgi?x=1&domain=a.de") << false;
    QTest::newRow("absolute form") << QByteArray("http://h/cgi-bin/avelin/avelin.cgi?domain=a.de") << false;
    QTest::newRow("longer path") << QByteArray("/cgi-bin/avelin/avelin.cgix?domain=a.de") << false;
    // These two rows stand on either side of the length limit and follow the constant, so they
    // stay right if it changes.
    QTest::newRow("as long as taken")
        << "/cgi-bin/avelin/avelin.cgi?domain=" + QByteArray(CheckServer::longestQueryValue, 'a') << true;
    QTest::newRow("too long")
        << "/cgi-bin/avelin/avelin.cgi?domain=" + QByteArray(CheckServer::longestQueryValue + 1, 'a') << false;
}

// A target read without a QUrl names the same name as when read with one; any other
// is left to the QUrl.
void TestCheckServer::plainTargetReadAsAnyOther()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, plain);
    // Called without a server, as reading a target depends on nothing but the target.
    const std::optional<QString> name = CheckServer::plainRequestedName(target);
    QCOMPARE(name.has_value(), plain);
    // A declined target is complete at this point: there is no plain reading to compare with the
    // other one.
    if (!name)
        return;
    HttpRequest request;
    // The target is the only part of the request set here, and the URL is made from it.
    request.target = target;
    const DomainName read = CheckServer::requestedName(request.url());
    const DomainName readPlainly(*name);
    // The reason for a rejection is compared as well as the name, because some plain targets hold
    // no valid name: the empty value must be rejected in the same way on both paths.
    QCOMPARE(readPlainly.ace(), read.ace());
    QCOMPARE(readPlainly.rejection(), read.rejection());
}

// Supplies main with an application object that has no GUI, so the tests run without a display.
// The moc file included after it is needed because the class with Q_OBJECT is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestCheckServer)
#include "tst_checkserver.moc"
