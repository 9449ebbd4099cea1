/*
 * Drives CurlBrowser against servers that run in the test's own thread, and checks the address
 * DocumentComplete reports, the requests that arrived and the connections opened. Ports and the
 * temporary directory are known only at run time, so data rows hold placeholders that expand()
 * fills in before Navigate(). The tests share m_server: those that count requests clear its
 * targets first, and those that change its answers put them back through a scope guard. Browser
 * and server both need the event loop, so a load goes on only while a test spins it.
 */
#include "contract/CheckAddress.h"
#include "platform/network/CurlBrowser.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString server = QStringLiteral("{server}");
const QString refused = QStringLiteral("{refused}");
const QString dir = QStringLiteral("{dir}");
const QString dirUrl = QStringLiteral("{dirurl}");

// A small HTTP/1.1 server on 127.0.0.1 that keeps its connections open and counts
// them, so that a test can tell a reused connection from a new one.
class LocalServer : public QTcpServer
{
public:
    LocalServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    // The key is a bare pointer: a later socket could be given the same address
                    // and would then inherit the unread bytes of this one.
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    // Good only after listen(), which picks the port. There is no slash at the end, so paths are
    // appended with their own.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    // Counts from the start of the server and is not reset, so a test on the shared server
    // compares it with the value from before its loads.
    int connections = 0;
    // Request targets in order of arrival, just as sent: with the query, and with scheme and host
    // when asked as a proxy.
    QStringList targets;
    // Sent with the page under "/kept/", one field line each.
    QByteArrayList keptPageCacheControl;
    // Where "/redirect" leads, one Location field each.
    QByteArrayList redirectTargets;
    // Where a whole target (path and query) leads instead of its path's own answer.
    QHash<QByteArray, QByteArrayList> redirectsOf;

private:
    // Answers as many complete request heads as have arrived. TCP may deliver half a head or
    // several at once; an unfinished rest stays in the buffer for the next readyRead. Only heads
    // are consumed, so this serves requests without a body, such as GET.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
            // The 4 is the length of the "\r\n\r\n" that ends the head. The request line was
            // copied out before, as this shifts the buffer.
            buffer.remove(0, end + 4);
            const QByteArray target = requestLine.split(' ').value(1);
            targets.append(QString::fromLatin1(target));
            // A proxy is asked with the whole address; the path is what it serves.
            const QByteArray path = target.startsWith("http://") ? target.mid(target.indexOf('/', 7)) : target;
            // Looked up with the query still on, so the check of one name can be redirected while
            // that of another is not. Only answer() gets the path without it.
            if (const auto leads = redirectsOf.constFind(path); leads != redirectsOf.cend())
                respond(socket, "302 Found", *leads);
            else
                answer(socket, path.split('?').first());
        }
    }

    // The fixed pages of the server, chosen by exact path. A redirect here costs one more request:
    // "/two-steps" leads to "/one-step" and on to "/avelin/registered.htm", three requests in all.
    // A 302 without locations, as for "/nowhere/free.htm", carries no Location field.
    void answer(QTcpSocket* socket, const QByteArray& path) const
    {
        if (path == "/kept/free.htm")
            respond(socket, "200 OK", {}, "<html><body>Avelin</body></html>", keptPageCacheControl);
        else if (path == "/to-kept")
            respond(socket, "302 Found", {"/kept/free.htm"});
        else if (path == "/cgi-bin/avelin/avelin.cgi")
            respond(socket, "302 Found", {"/avelin/free.htm"});
        else if (path == "/two-steps")
            respond(socket, "302 Found", {"/one-step"});
        else if (path == "/one-step")
            respond(socket, "301 Moved Permanently", {"/avelin/registered.htm"});
        else if (path == "/loop/free.htm")
            respond(socket, "302 Found", {"/loop/free.htm"});
        else if (path == "/redirect")
            respond(socket, "302 Found", redirectTargets);
        else if (path == "/nowhere/free.htm")
            respond(socket, "302 Found");
        else if (path == "/broken/free.htm")
            respond(socket, "500 Internal Server Error");
        else if (path == "/hang/free.htm")
            return; // keeps the load in progress until the browser gives it up
        else if (path == "/avelin/free.htm" || path == "/avelin/registered.htm" || path == "/plain")
            respond(socket, "200 OK", {}, "<html><body>Avelin</body></html>");
        else
            respond(socket, "404 Not Found");
    }

    // Writes each element of locations and cacheControl as a field line of its own, so two
    // elements give a repeated field and an empty list gives none.
    static void respond(QTcpSocket* socket, const QByteArray& status, const QByteArrayList& locations = {},
                        const QByteArray& body = "<html><body>-</body></html>",
                        const QByteArrayList& cacheControl = {})
    {
        QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\n";
        for (const QByteArray& location : locations)
            response += "Location: " + location + "\r\n";
        for (const QByteArray& line : cacheControl)
            response += "Cache-Control: " + line + "\r\n";
        // The length tells the client where the body ends. Without it only closing the connection
        // could, and no connection would be reused.
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket->write(response);
    }

    // Bytes received but not yet parsed, by socket. The entry appears with the first read and goes
    // when the socket disconnects.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace

// Each test makes a CurlBrowser of its own, while the server, the refused port and the directory
// last for the whole run.
class tst_CurlBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void completesWith_data();
    void completesWith();
    void checkAddressArrivesUnchanged();
    void stopDropsTheCompletion_data();
    void stopDropsTheCompletion();
    void navigateReplacesTheLoad_data();
    void navigateReplacesTheLoad();
    void longChainOfBlankPagesDoesNotRecurse();
    void sequentialLoadsShareOneConnection();
    void keptPageEndsTheLoad_data();
    void keptPageEndsTheLoad();
    void redirectsStayOnTheOrigin_data();
    void redirectsStayOnTheOrigin();
    void redirectsStayWithTheEntry_data();
    void redirectsStayWithTheEntry();
    void proxyFromTheSystemSettings_data();
    void proxyFromTheSystemSettings();
    void untrustedCertificateFails();

private:
    QString expand(QString text) const;

    LocalServer m_server;
    // A port on which nothing listens, found in initTestCase().
    quint16 m_refusedPort = 0;
    QTemporaryDir m_dir;
};

// Sets up what the tests share. A failed check here makes QTest skip the test functions, so they
// may rely on a listening server and an existing page.
void tst_CurlBrowser::initTestCase()
{
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    {
        // Listening makes the system hand out a free port; the end of the block closes the server
        // again, so that a connection to this port is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_refusedPort = closed.serverPort();
    }
    QVERIFY(m_dir.isValid());
    // The page is complete on disk once this function returns, because the destructor of QFile
    // flushes and closes it.
    QFile page(m_dir.filePath(QStringLiteral("Tarvel.htm")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>Avelin</body></html>");
}

QString tst_CurlBrowser::expand(QString text) const
{
    return text.replace(server, m_server.base())
        .replace(refused, QStringLiteral("http://127.0.0.1:%1").arg(m_refusedPort))
        .replace(dirUrl, QUrl::fromLocalFile(m_dir.path()).toString(QUrl::FullyEncoded))
        .replace(dir, QDir::toNativeSeparators(m_dir.path()));
}

// The expected address is the one where the load ends, not the one asked for: the last page after
// redirects, or failedLoadAddress() for any kind of failure.
void tst_CurlBrowser::completesWith_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    const QString failed = CurlBrowser::failedLoadAddress();
    const QString sep = QDir::separator();
    QTest::newRow("redirect to the answer") << server + u"/cgi-bin/avelin/avelin.cgi?domain=example.de"_s
                                            << server + u"/avelin/free.htm"_s;
    QTest::newRow("two redirects") << server + u"/two-steps"_s << server + u"/avelin/registered.htm"_s;
    QTest::newRow("plain page") << server + u"/plain"_s << server + u"/plain"_s;
    // The failures ask for addresses that hold a marker: the completion must not.
    QTest::newRow("404") << server + u"/missing/free.htm"_s << failed;
    QTest::newRow("500") << server + u"/broken/free.htm"_s << failed;
    // The page leads to itself and the server would answer for ever, so the browser has to be the
    // one that gives up.
    QTest::newRow("redirect loop") << server + u"/loop/free.htm"_s << failed;
    QTest::newRow("redirect without target") << server + u"/nowhere/free.htm"_s << failed;
    QTest::newRow("connection refused") << refused + u"/avelin/free.htm"_s << failed;
    // A label of 64 letters, one more than DNS allows: the resolver fails it without
    // sending a query, so the test asks no name server but its own.
    QTest::newRow("unknown host") << u"http://%1.invalid/avelin/free.htm"_s.arg(QString(64, u'a')) << failed;
    QTest::newRow("unsupported scheme") << QStringLiteral("gopher://127.0.0.1/avelin/free.htm") << failed;
    QTest::newRow("relative path") << QStringLiteral("avelin/free.htm") << failed;
    QTest::newRow("about:blank") << QStringLiteral("about:blank") << QStringLiteral("about:blank");
    // Asked for as a native path, but reported as a file address.
    QTest::newRow("local file") << dir + sep + u"Tarvel.htm"_s << dirUrl + u"/Tarvel.htm"_s;
    QTest::newRow("file address") << dirUrl + u"/Tarvel.htm"_s << dirUrl + u"/Tarvel.htm"_s;
    QTest::newRow("missing local file") << dir + sep + u"free.htm"_s << failed;
    // The folder exists, so this fails for not being a page rather than for being absent.
    QTest::newRow("local folder") << dir << failed;
}

void tst_CurlBrowser::completesWith()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);

    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    // Together these flags catch a completion sent while Navigate() is still on the stack. Callers
    // must get it from the event loop, even for loads that need no network.
    bool insideNavigate = false;
    bool completedInsideNavigate = false;
    connect(&browser, &Browser::DocumentComplete, this, [&] { completedInsideNavigate |= insideNavigate; });

    insideNavigate = true;
    browser.Navigate(expand(address));
    insideNavigate = false;

    // wait() sees only signals that come after it starts. The count is looked at first, so that a
    // completion sent too early is reported by the last check below and not as a timeout.
    QVERIFY(spy.count() == 1 || spy.wait(10000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), expand(expected));
    QVERIFY(!completedInsideNavigate);
}

void tst_CurlBrowser::checkAddressArrivesUnchanged()
{
    const auto address = CheckAddress::fromServerAddress(m_server.base().mid(7));
    QVERIFY(address);
    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    m_server.targets.clear();

    // These characters would change the query if sent raw: "&" would start another parameter and
    // "#" would cut off the rest as a fragment. So "&" must arrive as %26, "#" as %23, and the u
    // with diaeresis as its two UTF-8 bytes, %C3%BC.
    browser.Navigate(address->forEntry(QStringLiteral("a&b=c#d%e f\u00FC.de")));

    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), m_server.base() + u"/avelin/free.htm"_s);
    // The first request is the check itself; the answer page it redirects to comes second.
    QCOMPARE(m_server.targets.value(0),
             QStringLiteral("/cgi-bin/avelin/avelin.cgi?domain=a%26b%3Dc%23d%25e%20f%C3%BC.de"));
}

// The first load is still waiting for the server when Stop() comes. The other three ask no server,
// so their completion may already be queued by then and has to be dropped as well.
void tst_CurlBrowser::stopDropsTheCompletion_data()
{
    QTest::addColumn<QString>("address");

    QTest::newRow("load in progress") << server + u"/hang/free.htm"_s;
    QTest::newRow("about:blank") << QStringLiteral("about:blank");
    QTest::newRow("local file") << dir + QDir::separator() + u"Tarvel.htm"_s;
    QTest::newRow("failed at once") << QStringLiteral("gopher://127.0.0.1/free.htm");
}

void tst_CurlBrowser::stopDropsTheCompletion()
{
    QFETCH(QString, address);

    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    m_server.targets.clear();
    browser.Navigate(expand(address));
    // A load that never ends is stopped only once it has surely reached the server.
    if (address.contains(u"/hang/"_s))
        QTRY_COMPARE(m_server.targets.size(), 1);

    browser.Stop();

    // A negative check: a short wait is all it takes for a queued completion to show.
    QVERIFY(!spy.wait(300));
    // The browser must still be usable after Stop(). One completion in all, for this address, also
    // shows that the stopped load did not report late.
    browser.Navigate(QStringLiteral("about:blank"));
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("about:blank"));
}

// The rows cross loads that wait for the network with loads that complete from the queue, in both
// orders, since either kind must be dropped when another replaces it.
void tst_CurlBrowser::navigateReplacesTheLoad_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");

    QTest::newRow("load in progress, then a page") << server + u"/hang/free.htm"_s << server + u"/plain"_s
                                                   << server + u"/plain"_s;
    QTest::newRow("load in progress, then about:blank") << server + u"/hang/free.htm"_s
                                                        << QStringLiteral("about:blank")
                                                        << QStringLiteral("about:blank");
    // Unlike the rows with "/hang/", this one does not wait for the server, so the second
    // Navigate() follows before the event loop has turned.
    QTest::newRow("a page just asked for, then about:blank") << server + u"/avelin/free.htm"_s
                                                             << QStringLiteral("about:blank")
                                                             << QStringLiteral("about:blank");
    QTest::newRow("about:blank, then a redirect")
        << QStringLiteral("about:blank") << server + u"/cgi-bin/avelin/avelin.cgi?domain=x.de"_s
        << server + u"/avelin/free.htm"_s;
    QTest::newRow("local file, then about:blank") << dir + QDir::separator() + u"Tarvel.htm"_s
                                                  << QStringLiteral("about:blank") << QStringLiteral("about:blank");
}

void tst_CurlBrowser::navigateReplacesTheLoad()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);

    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    m_server.targets.clear();
    browser.Navigate(expand(first));
    // A load that never ends is replaced only once it has surely reached the server.
    if (first.contains(u"/hang/"_s))
        QTRY_COMPARE(m_server.targets.size(), 1);

    browser.Navigate(expand(second));

    // The first wait brings the completion of the second load, the other gives a leftover one 300
    // ms to show. If the first load reported too, either the count or the address would be wrong.
    QVERIFY(spy.wait(10000));
    QVERIFY(!spy.wait(300));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), expand(expected));
}

// Calls Navigate() from within the handler of DocumentComplete, 10000 times over. Were the signal
// sent straight from Navigate(), each load would nest in the one before and the stack would grow
// with the chain.
void tst_CurlBrowser::longChainOfBlankPagesDoesNotRecurse()
{
    constexpr int loads = 10000;
    CurlBrowser browser;
    int completions = 0;
    const char* firstFrame = nullptr;
    std::ptrdiff_t deepest = 0;
    connect(&browser, &Browser::DocumentComplete, this, [&] {
        // The frame's own address, not a local's: AddressSanitizer may keep locals off the stack.
        const char* frame = static_cast<const char*>(__builtin_frame_address(0));
        if (!firstFrame)
            firstFrame = frame;
        // The distance is taken without its sign, so the test does not depend on which way the
        // stack grows.
        deepest = std::max(deepest, std::abs(firstFrame - frame));
        // Counting before comparing makes the 10000th completion start no further load, so the
        // chain ends at exactly that number.
        if (++completions < loads)
            browser.Navigate(QStringLiteral("about:blank"));
    });

    browser.Navigate(QStringLiteral("about:blank"));

    QTRY_COMPARE_WITH_TIMEOUT(completions, loads, 30000);
    // Each completion starts from the event loop: the stack does not grow with the chain.
    QVERIFY2(deepest < 64 * 1024, qPrintable(QString::number(deepest)));
}

void tst_CurlBrowser::sequentialLoadsShareOneConnection()
{
    constexpr int checks = 200;
    const auto checkAddress = CheckAddress::fromServerAddress(m_server.base().mid(7));
    QVERIFY(checkAddress);
    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    QStringList completed;
    // Each completion starts the next load. The size after appending numbers the name: the first
    // completion asks for name1.de and the last request is for name199.de, 200 with name0.de.
    connect(&browser, &Browser::DocumentComplete, this, [&](const QString& address) {
        completed.append(address);
        if (completed.size() < checks)
            browser.Navigate(checkAddress->forEntry(QStringLiteral("name%1.de").arg(completed.size())));
    });
    // Earlier tests have already connected to the shared server, so only the difference counts.
    const int connectionsBefore = m_server.connections;
    m_server.targets.clear();

    browser.Navigate(checkAddress->forEntry(QStringLiteral("name0.de")));

    // The server shares this thread: a real event loop, not the sleeps of QTRY_COMPARE.
    while (completed.size() < checks && spy.wait(10000)) {
    }
    // The loop above also ends when no completion comes for ten seconds; a stalled chain then
    // fails here instead of hanging.
    QCOMPARE(completed.size(), checks);
    QCOMPARE(completed.count(m_server.base() + u"/avelin/free.htm"_s), checks);
    QCOMPARE(m_server.targets.size(), 2 * checks); // the check address and its answer page
    QCOMPARE(m_server.connections - connectionsBefore, 1);
}

// A count of 1 means that the first load fetched the page and the other two used the kept one; 3
// means that it was asked for each time.
void tst_CurlBrowser::keptPageEndsTheLoad_data()
{
    QTest::addColumn<QByteArrayList>("cacheControl");
    QTest::addColumn<int>("pageRequests"); // of three loads

    QTest::newRow("max-age") << QByteArrayList{"max-age=60"} << 1;
    QTest::newRow("no Cache-Control") << QByteArrayList{} << 3;
    QTest::newRow("max-age=0") << QByteArrayList{"max-age=0"} << 3;
    // no-store must win over the max-age beside it.
    QTest::newRow("no-store") << QByteArrayList{"max-age=60, no-store"} << 3;
    // The two field lines count as one list. Reading only the first would find max-age=60 and keep
    // the page.
    QTest::newRow("no-cache on its own line") << QByteArrayList{"max-age=60", "no-cache"} << 3;
}

void tst_CurlBrowser::keptPageEndsTheLoad()
{
    QFETCH(QByteArrayList, cacheControl);
    QFETCH(int, pageRequests);

    m_server.keptPageCacheControl = cacheControl;
    // A failing QTest check returns from the function at once, so the reset is left to a guard;
    // otherwise the header would stay on for later tests.
    const auto plainPages = qScopeGuard([this] { m_server.keptPageCacheControl.clear(); });
    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    bool insideNavigate = false;
    bool completedInsideNavigate = false;
    connect(&browser, &Browser::DocumentComplete, this, [&] { completedInsideNavigate |= insideNavigate; });
    m_server.targets.clear();

    // One browser makes all three loads, so a page it kept can serve the later ones. takeFirst()
    // empties the spy for the next round.
    for (int load = 0; load < 3; ++load) {
        insideNavigate = true;
        browser.Navigate(m_server.base() + u"/to-kept"_s);
        insideNavigate = false;
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.takeFirst().at(0).toString(), m_server.base() + u"/kept/free.htm"_s);
    }

    // The redirection is asked every time; only the page it leads to may be kept.
    QCOMPARE(m_server.targets.count(u"/to-kept"_s), 3);
    QCOMPARE(m_server.targets.count(u"/kept/free.htm"_s), pageRequests);
    // A kept page needs no network, yet its completion must not come from inside Navigate()
    // either.
    QVERIFY(!completedInsideNavigate);
}

// "{port}" and "{other}" are filled in by the test itself, since the second server exists only
// while it runs.
void tst_CurlBrowser::redirectsStayOnTheOrigin_data()
{
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<QString>("expected");

    const QString failed = CurlBrowser::failedLoadAddress();
    QTest::newRow("the same origin") << QStringList{server + u"/avelin/free.htm"_s}
                                     << server + u"/avelin/free.htm"_s;
    QTest::newRow("the scheme's port named")
        << QStringList{u"http://127.0.0.1:{port}/avelin/free.htm"_s} << server + u"/avelin/free.htm"_s;
    QTest::newRow("another port") << QStringList{u"{other}/avelin/free.htm"_s} << failed;
    // This name leads to the same machine and port, but the origin goes by the host as written, so
    // the redirect must not be followed.
    QTest::newRow("another name for this machine")
        << QStringList{u"http://localhost:{port}/avelin/free.htm"_s} << failed;
    QTest::newRow("https") << QStringList{u"https://127.0.0.1:{port}/avelin/free.htm"_s} << failed;
    // libcurl would follow the first, others the last.
    QTest::newRow("two Location fields")
        << QStringList{u"/avelin/registered.htm"_s, u"/avelin/free.htm"_s} << failed;
    // Repeating the field is enough to fail, even when both lines agree.
    QTest::newRow("the same Location twice") << QStringList{u"/avelin/free.htm"_s, u"/avelin/free.htm"_s} << failed;
}

// A server that is not ours cannot send the window to ask another one: nothing
// reaches the other server, and the load fails.
void tst_CurlBrowser::redirectsStayOnTheOrigin()
{
    QFETCH(QStringList, locations);
    QFETCH(QString, expected);

    // Really listens, so a redirect wrongly followed to it would connect and be counted, not
    // merely be refused.
    LocalServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost));
    m_server.redirectTargets.clear();
    for (const QString& location : locations) {
        const QString target = expand(location)
                                   .replace(u"{other}"_s, other.base())
                                   .replace(u"{port}"_s, QString::number(m_server.serverPort()));
        m_server.redirectTargets.append(target.toLatin1());
    }
    const auto plainRedirect = qScopeGuard([this] { m_server.redirectTargets.clear(); });
    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    m_server.targets.clear();

    browser.Navigate(m_server.base() + u"/redirect"_s);

    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), expand(expected));
    // One request is "/redirect" alone, two are that and the page it led to. A failed load must
    // therefore stop before asking for the target.
    QCOMPARE(m_server.targets.size(), expected == CurlBrowser::failedLoadAddress() ? 1 : 2);
    QCOMPARE(other.targets, QStringList());
    // Also catches a browser that connects to the other server without sending a request.
    QCOMPARE(other.connections, 0);
}

// The check of kette.de: its server's redirects are followed on its own pages, but
// not to its check of another name, whose answer that would be.
void tst_CurlBrowser::redirectsStayWithTheEntry_data()
{
    QTest::addColumn<QByteArrayList>("locations");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("requests");

    const QString failed = CurlBrowser::failedLoadAddress();
    // Four requests: the check, "/two-steps", "/one-step" and "/avelin/registered.htm".
    QTest::newRow("another page of its own first")
        << QByteArrayList{"/two-steps"} << server + u"/avelin/registered.htm"_s << 4;
    QTest::newRow("the check of another name")
        << QByteArrayList{"/cgi-bin/avelin/avelin.cgi?domain=echt.de"} << failed << 1;
    // The server knows no such path in capitals and would answer 404, which also ends as a failed
    // load. The single request is what shows that the redirect was not followed.
    QTest::newRow("the check of another name, in capitals")
        << QByteArrayList{"/CGI-BIN/AVELIN/AVELIN.CGI?domain=echt.de"} << failed << 1;
    // Two requests: the check and "/umweg", whose own redirect to the other name is refused.
    QTest::newRow("the check of another name, by another page")
        << QByteArrayList{"/umweg"} << failed << 2;
    // The target is this name's own check and so allowed; only the limit on redirects ends the
    // loop. The requests are the first one plus one for each redirect followed.
    QTest::newRow("the check of this name again, a loop")
        << QByteArrayList{"/cgi-bin/avelin/avelin.cgi?domain=kette.de"} << failed
        << CheckAddress::longestRedirectChain + 1;
}

void tst_CurlBrowser::redirectsStayWithTheEntry()
{
    QFETCH(QByteArrayList, locations);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    const QByteArray check = "/cgi-bin/avelin/avelin.cgi?domain=kette.de";
    // The keys include the query, so only the check of kette.de gets the row's locations.
    m_server.redirectsOf = {{check, locations}, {"/umweg", {"/cgi-bin/avelin/avelin.cgi?domain=echt.de"}}};
    const auto plainRedirects = qScopeGuard([this] { m_server.redirectsOf.clear(); });
    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    m_server.targets.clear();

    browser.Navigate(m_server.base() + QString::fromLatin1(check));

    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), expand(expected));
    QCOMPARE(m_server.targets.size(), requests);
    QVERIFY(!m_server.targets.contains(u"/cgi-bin/avelin/avelin.cgi?domain=echt.de"_s));
}

void tst_CurlBrowser::proxyFromTheSystemSettings_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("throughProxy");

    // Names under .invalid do not resolve, so this page can only come through the proxy.
    QTest::newRow("another host") << u"http://avelin.invalid/cgi-bin/avelin/avelin.cgi?domain=x.de"_s
                                  << u"http://avelin.invalid/avelin/free.htm"_s << true;
    // The built-in service: a proxy would reach its own loopback instead of ours.
    QTest::newRow("this machine") << server + u"/cgi-bin/avelin/avelin.cgi?domain=x.de"_s
                                  << server + u"/avelin/free.htm"_s << false;
}

void tst_CurlBrowser::proxyFromTheSystemSettings()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QFETCH(bool, throughProxy);

    LocalServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    // The environment belongs to the whole process, so the old value is put back on leaving, also
    // after a failed check. qgetenv() gives an empty array for an unset variable, and an empty
    // value is restored as unset.
    const QByteArray before = qgetenv("http_proxy");
    qputenv("http_proxy", proxy.base().toLatin1());
    const auto restore = qScopeGuard([&] {
        if (before.isEmpty())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", before);
    });
    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    m_server.targets.clear();

    browser.Navigate(expand(address));

    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), expand(expected));
    // A proxy is asked with scheme and host in the target. The redirected page must come the same
    // way, not only the first request.
    const QStringList viaProxy{u"http://avelin.invalid/cgi-bin/avelin/avelin.cgi?domain=x.de"_s,
                               u"http://avelin.invalid/avelin/free.htm"_s};
    QCOMPARE(proxy.targets, throughProxy ? viaProxy : QStringList());
    // Without the proxy the shared server gets both requests, the check and its answer page.
    QCOMPARE(m_server.targets.size(), throughProxy ? 0 : 2);
}

void tst_CurlBrowser::untrustedCertificateFails()
{
    // A certificate of its own that nobody trusts (data/untrusted.crt, for 127.0.0.1).
    QFile certificate(QFINDTESTDATA("data/untrusted.crt"));
    QFile key(QFINDTESTDATA("data/untrusted.key"));
    QVERIFY(certificate.open(QIODevice::ReadOnly));
    QVERIFY(key.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(&certificate));
    tls.setPrivateKey(QSslKey(&key, QSsl::Rsa));
    QSslServer https;
    https.setSslConfiguration(tls);
    QVERIFY(https.listen(QHostAddress::LocalHost));
    // Set up before the load, so that the alert the browser sends on refusing the certificate is
    // recorded.
    QSignalSpy alerts(&https, &QSslServer::alertReceived);

    CurlBrowser browser;
    QSignalSpy spy(&browser, &Browser::DocumentComplete);
    browser.Navigate(u"https://127.0.0.1:%1/avelin/free.htm"_s.arg(https.serverPort()));

    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), CurlBrowser::failedLoadAddress());
    // Refused for its certificate, not for anything else.
    QTRY_COMPARE(alerts.size(), 1);
    // The third argument of alertReceived is the type of the alert, after the socket and the
    // level.
    QCOMPARE(alerts.at(0).at(2).value<QSsl::AlertType>(), QSsl::AlertType::UnknownCa);
}

QTEST_GUILESS_MAIN(tst_CurlBrowser)
#include "tst_curlbrowser.moc"
