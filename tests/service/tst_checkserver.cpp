#include "contract/ResultPage.h"
#include "service/AccessLog.h"
#include "service/CheckServer.h"
#include "tests/service/ServiceClient.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A server on the offline registry in data/registered.txt.
struct Rig
{
    explicit Rig(const QString& registryFile) : server(ServiceConfig{registryFile, {}, {}, {}}) {}

    CheckServer server;
    Result<void> listening = server.listen(QHostAddress::LocalHost, 0);
    ServiceClient client{server.serverPort()};
};

QString registryFixture()
{
    return QFINDTESTDATA("data/registered.txt");
}

// Sends the request line as it stands, bypassing any client's own encoding, and
// waits for the answer; the server runs on this thread's event loop meanwhile.
bool sendRaw(quint16 port, const QByteArray& requestLine)
{
    QTcpSocket socket;
    QSignalSpy answered(&socket, &QTcpSocket::readyRead);
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return answered.wait();
}

} // namespace

class TestCheckServer : public QObject
{
    Q_OBJECT

private slots:
    void entryLeadsToPage_data();
    void entryLeadsToPage();
    void rawQueryLeadsToPage_data();
    void rawQueryLeadsToPage();
    void routes_data();
    void routes();
    void registryFileErrors_data();
    void registryFileErrors();
    void registryFromPipe();
    void busyPortIsReported();
    void accessLogKeepsMethodAndTarget_data();
    void accessLogKeepsMethodAndTarget();
};

// Entries as the window sends them: percent-encoded as a query value.
void TestCheckServer::entryLeadsToPage_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");

    const QString free = QStringLiteral("free.htm");
    const QString registered = QStringLiteral("registered.htm");
    const QString syntax = QStringLiteral("syntax.htm");
    const QString typ = QStringLiteral("typ.htm");

    QTest::newRow("free") << QStringLiteral("example.de") << free;
    QTest::newRow("listed") << QStringLiteral("vergeben.de") << registered;
    QTest::newRow("upper case") << QStringLiteral("VERGEBEN.De") << registered;
    QTest::newRow("umlaut, listed as Müller") << QStringLiteral("müller.de") << registered;
    QTest::newRow("ACE of a listed umlaut") << QStringLiteral("xn--mller-kva.de") << registered;
    QTest::newRow("umlaut listed as ACE") << QStringLiteral("bücher.com") << registered;
    QTest::newRow("line with blanks in file") << QStringLiteral("beispiel.ws") << registered;
    QTest::newRow("ACE label") << QStringLiteral("xn--bcher-kva.net") << free;
    QTest::newRow("ACE of nothing") << QStringLiteral("xn--a.de") << syntax;
    QTest::newRow("ACE cut short") << QStringLiteral("xn--9.de") << syntax; // £ is xn--9a
    QTest::newRow("ACE cut short, with a capital") << QStringLiteral("xn--Nb.de") << syntax; // ° is xn--nba
    QTest::newRow("one letter") << QStringLiteral("a.de") << free;
    QTest::newRow("digits") << QStringLiteral("123.com") << free;
    QTest::newRow("inner hyphens") << QStringLiteral("a--b-c.org") << free;
    QTest::newRow("hyphens where a prefix goes") << QStringLiteral("ab--c.de") << syntax;
    QTest::newRow("63 characters") << QString(63, u'a') + QStringLiteral(".info") << free;
    QTest::newRow("64 characters") << QString(64, u'a') + QStringLiteral(".info") << syntax;
    QTest::newRow("leading hyphen") << QStringLiteral("-abc.de") << syntax;
    QTest::newRow("trailing hyphen") << QStringLiteral("abc-.de") << syntax;
    QTest::newRow("three labels") << QStringLiteral("www.example.de") << syntax;
    QTest::newRow("second-level suffix") << QStringLiteral("example.co.uk") << syntax;
    QTest::newRow("trailing dot") << QStringLiteral("example.de.") << syntax;
    QTest::newRow("no suffix") << QStringLiteral("example") << syntax;
    QTest::newRow("no label") << QStringLiteral(".de") << syntax;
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
    QTest::newRow("query in the entry") << QStringLiteral("example.de&domain=vergeben.de") << syntax;
    QTest::newRow("marker in the entry") << QStringLiteral("free.htm") << typ;
    QTest::newRow("other suffix") << QStringLiteral("example.xyz") << typ;
    QTest::newRow("internationalised suffix") << QStringLiteral("example.рф") << typ;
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

    QTest::newRow("escaped letter") << QByteArray("%65xample.de") << QStringLiteral("free.htm");
    QTest::newRow("escaped dot") << QByteArray("vergeben%2Ede") << QStringLiteral("registered.htm");
    QTest::newRow("lower-case escapes") << QByteArray("m%c3%bcller.de") << QStringLiteral("registered.htm");
    QTest::newRow("plus is no blank") << QByteArray("exa+mple.de") << QStringLiteral("syntax.htm");
    QTest::newRow("not UTF-8") << QByteArray("m%FCller.de") << QStringLiteral("syntax.htm");
    QTest::newRow("escaped slash") << QByteArray("a%2Fb.de") << QStringLiteral("syntax.htm");
    QTest::newRow("escaped NUL") << QByteArray("a%00.de") << QStringLiteral("syntax.htm");
    QTest::newRow("second value ignored") << QByteArray("vergeben.de&domain=frei.de")
                                          << QStringLiteral("registered.htm");
    // Zero-width spaces vanish in the ACE form, so these stay valid names however
    // long they are; only the length of the value as sent decides.
    const QByteArray zeroWidthSpaces = QByteArray("%E2%80%8B").repeated(110);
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
    QCOMPARE(ServiceClient::page(rig.client.check(value)), page);
}

void TestCheckServer::routes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

    for (const ResultPage& page : resultPages)
        QTest::addRow("%s", page.file.data())
            << QByteArray("GET") << page.path() << 200 << QString::fromUtf16(page.heading);
    QTest::newRow("page with query") << QByteArray("GET") << QByteArray("/avelin/free.htm?x=1") << 200
                                     << QStringLiteral("Ist noch verfügbar!");
    QTest::newRow("other page") << QByteArray("GET") << QByteArray("/avelin/other.htm") << 404 << QString();
    QTest::newRow("page name as pattern") << QByteArray("GET") << QByteArray("/avelin/freeXhtm") << 404
                                          << QString();
    QTest::newRow("below a page") << QByteArray("GET") << QByteArray("/avelin/free.htm/x") << 404
                                  << QString();
    QTest::newRow("root") << QByteArray("GET") << QByteArray("/") << 404 << QString();
    QTest::newRow("CGI name as pattern") << QByteArray("GET")
                                         << QByteArray("/cgi-bin/avelin/avelinXcgi?domain=a.de") << 404
                                         << QString();
    QTest::newRow("below the CGI") << QByteArray("GET")
                                   << QByteArray("/cgi-bin/avelin/avelin.cgi/x?domain=a.de") << 404
                                   << QString();
    QTest::newRow("POST to the CGI") << QByteArray("POST")
                                     << QByteArray("/cgi-bin/avelin/avelin.cgi?domain=a.de") << 404
                                     << QString();
    QTest::newRow("POST to a page") << QByteArray("POST") << QByteArray("/avelin/free.htm") << 404
                                    << QString();
}

void TestCheckServer::routes()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QString, text);
    Rig rig(registryFixture());
    QVERIFY(rig.listening);
    QNetworkReply* reply = rig.client.get(path, method);
    QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait());
    reply->deleteLater();
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    if (status == 200) {
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("text/html; charset=utf-8"));
        // A browser may keep the page and end later checks on it.
        QVERIFY(reply->rawHeader("Cache-Control").startsWith("max-age="));
        QVERIFY(QString::fromUtf8(reply->readAll()).contains(text));
    }
}

// The window decides by the markers in the final address alone.
void TestCheckServer::registryFileErrors_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::addColumn<QString>("error");

    QTest::newRow("missing file") << QByteArray() << QStringLiteral("kann nicht gelesen werden");
    QTest::newRow("no name in line 2") << QByteArray("frei.de\nkein name.de\n")
                                       << QStringLiteral("in Zeile 2 keinen gültigen Domainnamen");
    QTest::newRow("unsupported suffix") << QByteArray("example.xyz\n")
                                        << QStringLiteral("in Zeile 1 keinen gültigen Domainnamen");
}

void TestCheckServer::registryFileErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vergeben.txt"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    CheckServer server(ServiceConfig{path, {}, {}, {}});
    const Result<void> listening = server.listen(QHostAddress::LocalHost, 0);
    QVERIFY(!listening);
    QVERIFY2(listening.reason().contains(error), qPrintable(listening.reason()));
    QVERIFY(listening.reason().contains(path));
}

// --registry <(...): the names arrive only once the writer gets to them.
void TestCheckServer::registryFromPipe()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vergeben.fifo"));
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    QProcess writer;
    writer.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("exec 3>\"$0\"; sleep 0.2; echo vergeben.de >&3"), path});
    Rig rig(path);
    QVERIFY2(rig.listening, qPrintable(rig.listening.reason()));
    QCOMPARE(ServiceClient::page(rig.client.check("vergeben.de")), QStringLiteral("registered.htm"));
    QCOMPARE(ServiceClient::page(rig.client.check("frei.de")), QStringLiteral("free.htm"));
    writer.waitForFinished();
    QCOMPARE(writer.exitCode(), 0);
}

void TestCheckServer::busyPortIsReported()
{
    Rig first(registryFixture());
    QVERIFY(first.listening);
    CheckServer second(ServiceConfig{registryFixture(), {}, {}, {}});
    const Result<void> listening = second.listen(QHostAddress::LocalHost, first.server.serverPort());
    QVERIFY(!listening);
    QVERIFY2(listening.reason().startsWith(QStringLiteral("Der Prüfdienst kann nicht auf 127.0.0.1:")),
             qPrintable(listening.reason()));
}

void TestCheckServer::accessLogKeepsMethodAndTarget_data()
{
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QByteArray>("logLine");

    QTest::newRow("check") << QByteArray("GET /cgi-bin/avelin/avelin.cgi?domain=vergeben.de")
                           << QByteArray("GET /cgi-bin/avelin/avelin.cgi?domain=vergeben.de");
    QTest::newRow("escaped umlaut") << QByteArray("GET /cgi-bin/avelin/avelin.cgi?domain=m%C3%BCller.de")
                                    << QByteArray("GET /cgi-bin/avelin/avelin.cgi?domain=m%C3%BCller.de");
    QTest::newRow("result page") << QByteArray("GET /avelin/free.htm") << QByteArray("GET /avelin/free.htm");
    QTest::newRow("not found") << QByteArray("GET /avelin/other.htm") << QByteArray("GET /avelin/other.htm");
    QTest::newRow("other method") << QByteArray("POST /cgi-bin/avelin/avelin.cgi?domain=a.de")
                                  << QByteArray("POST /cgi-bin/avelin/avelin.cgi?domain=a.de");
    QTest::newRow("escaped line end") << QByteArray("GET /cgi-bin/avelin/avelin.cgi?domain=a.de%0D%0AGET%20/")
                                      << QByteArray("GET /cgi-bin/avelin/avelin.cgi?domain=a.de%0D%0AGET%20/");
    QTest::newRow("raw tab") << QByteArray("GET /cgi-bin/avelin/avelin.cgi?domain=a\t.de")
                             << QByteArray("GET /cgi-bin/avelin/avelin.cgi?domain=a%09.de");
    QTest::newRow("raw form feed") << QByteArray("GET /avelin/\ffree.htm") << QByteArray("GET /avelin/%0Cfree.htm");
    QTest::newRow("raw DEL") << QByteArray("GET /avelin/\x7f") << QByteArray("GET /avelin/%7F");
}

// One line per request and nothing else of it; no byte of a request can start a line.
void TestCheckServer::accessLogKeepsMethodAndTarget()
{
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArray, logLine);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anfragen.log"));
    Rig rig(registryFixture());
    QVERIFY(rig.listening);
    Result<std::unique_ptr<AccessLog>> log = AccessLog::open(path);
    QVERIFY2(log, qPrintable(log.reason()));
    rig.server.setAccessLog(std::move(*log));
    QVERIFY(sendRaw(rig.server.serverPort(), requestLine));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), logLine + '\n');
}

QTEST_GUILESS_MAIN(TestCheckServer)
#include "tst_checkserver.moc"
