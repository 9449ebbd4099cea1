/*
 * Drives CurlTransfer over real connections to a scripted HTTP server on the loopback address. A
 * test sets up the server, starts transfers on a shared CurlMulti and lets Ends collect what each
 * one finishes with. Server and client run in the same thread, so both advance only while the
 * event loop turns, as it does inside the QTRY macros. The tests cover how a response is framed
 * and limited, how connections are reused, what an abort leaves alone and how a failure is worded.
 */
#include "net/CurlMulti.h"
#include "net/CurlTransfer.h"
#include "tests/net/ConnectionReset.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <array>
#include <memory>

using Framing = CurlTransfer::Framing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// An HTTP server on 127.0.0.1 that writes each response exactly as a test gives it,
// or, without one, answers 200 with the request's X-Echo field as its body. It
// counts its connections and can hold its answers back until release(), or end each
// connection at its request without answering, or speak first.
class ScriptedServer : public QTcpServer
{
public:
    ScriptedServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied.
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                socket->write(greeting);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                // Deleting the socket also clears the QPointer to it in m_held, which is how
                // release() learns that the client has gone.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(serverPort()) + "/"; }
    int held() const { return int(m_held.size()); }

    void release()
    {
        // The list is emptied before any answer is written. hold stays as it is, so a test that
        // wants later requests answered at once must clear it itself.
        for (const auto& [socket, head] : std::exchange(m_held, {})) {
            if (socket)
                answer(socket, head);
        }
    }

    QByteArray response;
    // Written as each connection opens, before any request.
    QByteArray greeting;
    bool closeAfterResponse = false;
    bool hold = false;
    enum class Unanswered { No, Close, Reset };
    Unanswered unanswered = Unanswered::No;
    int connections = 0;

private:
    void read(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so what has come is kept for each connection until the
        // blank line that ends its head. Requests are taken to have no body: whatever follows the
        // blank line counts as the next head.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            if (unanswered == Unanswered::Close) {
                // The request has been read by now, so the client sees its connection end after
                // asking, not before.
                socket->disconnectFromHost();
                return;
            }
            if (unanswered == Unanswered::Reset) {
                resetConnection(socket);
                return;
            }
            if (hold)
                m_held.append({socket, head});
            else
                answer(socket, head);
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& head)
    {
        // The field's name with its leading line break is 10 characters long, and the value runs
        // to the next line break or the end of the head. "X-Echo: 3" thus gives a body of "3" with
        // a Content-Length of 1; a request without the field gets an empty body.
        if (response.isEmpty()) {
            const qsizetype field = head.indexOf("\r\nX-Echo: ");
            const QByteArray echo = field < 0 ? QByteArray() : head.mid(field + 10).split('\r').first();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(echo.size()) + "\r\n\r\n" + echo);
        } else {
            socket->write(response);
        }
        // disconnectFromHost() sends what is still to be written before it closes, so the response
        // goes out whole.
        if (closeAfterResponse)
            socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
};

// What a transfer ended with, as it came.
struct Ends
{
    // The connection holds a pointer to this object, so it must not be moved or copied away while
    // the transfer can still finish. That is why the test with many transfers keeps each Ends
    // behind a unique_ptr.
    explicit Ends(CurlTransfer& transfer)
    {
        QObject::connect(&transfer, &CurlTransfer::finished, &transfer,
                         [this](const Result<CurlTransfer::Response>& end) { list.push_back(end); });
    }
    std::size_t count() const { return list.size(); }
    // The body, or why there is none.
    QByteArray body(std::size_t index = 0) const
    {
        // Giving the reason in place of a body makes a failed transfer show its cause when the
        // comparison fails. An index with no end throws.
        return list.at(index) ? list.at(index)->body : list.at(index).reason().toUtf8();
    }

    std::vector<Result<CurlTransfer::Response>> list;
};

CurlTransfer::Request echoRequest(const ScriptedServer& server, const QByteArray& echo)
{
    // The last value is the body limit, far above any echo used here.
    return {server.url(), {"X-Echo: " + echo}, {}, 1024};
}

} // namespace

// Lets the enum be a column of failureSaysWhy_data(), whose cells are kept as QVariant.
Q_DECLARE_METATYPE(ScriptedServer::Unanswered)

class tst_CurlMulti : public QObject
{
    Q_OBJECT

private slots:
    void responseIsRead_data();
    void responseIsRead();
    void manyTransfersAtOnceKeepTheirConnections();
    void abortedTransferLeavesTheOthers();
    void failureSaysWhy_data();
    void failureSaysWhy();
};

void tst_CurlMulti::responseIsRead_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<qsizetype>("bodyLimit");
    QTest::addColumn<bool>("read");
    QTest::addColumn<long>("status");
    QTest::addColumn<Framing>("framing");
    QTest::addColumn<QByteArray>("body");

    // Left without the blank line that ends the head, so each row can add its own fields. The 404
    // also shows that an error status counts as a response read, not as a failure.
    const QByteArray notFound("HTTP/1.1 404 Not Found\r\n");
    // Two chunks, "abc" and "de", without the closing chunk of size 0. Rows that want a complete
    // body append it.
    const QByteArray chunks("Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n");
    QTest::newRow("length") << notFound + "Content-Length: 5\r\n\r\nabcde" << false << qsizetype(100) << true
                            << 404L << Framing::Length << QByteArray("abcde");
    QTest::newRow("chunks") << notFound + chunks + "0\r\n\r\n" << false << qsizetype(100) << true << 404L
                            << Framing::Chunked << QByteArray("abcde");
    // With neither a length nor chunks, only the end of the connection marks the end of the body,
    // so the server has to close.
    QTest::newRow("connection's close") << notFound + "\r\nabcde" << true << qsizetype(100) << true << 404L
                                        << Framing::Close << QByteArray("abcde");
    QTest::newRow("HTTP/1.0 with length") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nabcde")
                                          << false << qsizetype(100) << true << 200L << Framing::Length
                                          << QByteArray("abcde");
    // Repeated lengths are accepted when they agree; the failing rows below have lengths that
    // differ.
    QTest::newRow("one length twice") << notFound + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nabcde" << false
                                      << qsizetype(100) << true << 404L << Framing::Length << QByteArray("abcde");
    QTest::newRow("interim response first")
        << "HTTP/1.1 100 Continue\r\n\r\n" + notFound + "Content-Length: 5\r\n\r\nabcde" << false << qsizetype(100)
        << true << 404L << Framing::Length << QByteArray("abcde");
    QTest::newRow("body at its limit") << notFound + "Content-Length: 5\r\n\r\nabcde" << false << qsizetype(5)
                                       << true << 404L << Framing::Length << QByteArray("abcde");
    // A limit of 0 drops the body and still succeeds, whereas a limit of 4 for the same five bytes
    // fails below.
    QTest::newRow("body dropped") << notFound + "Content-Length: 5\r\n\r\nabcde" << false << qsizetype(0) << true
                                  << 404L << Framing::Length << QByteArray();
    // The redirection is itself the result: status 302 is reported and /a is not fetched.
    QTest::newRow("one Location") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /a\r\nContent-Length: 0\r\n\r\n")
                                  << false << qsizetype(100) << true << 302L << Framing::Length << QByteArray();

    // What fails, and so never passes for a whole response.
    const auto failed = [](const char* row, const QByteArray& response, bool closes, qsizetype bodyLimit = 100) {
        // The status, framing and body are fillers, since responseIsRead() returns before
        // comparing them for a failed row.
        QTest::newRow(row) << response << closes << bodyLimit << false << 0L << Framing::Close << QByteArray();
    };
    // The server keeps the connection open here, so the failure has to come from the fields
    // themselves and not from a close.
    failed("two lengths", notFound + "Content-Length: 5\r\nContent-Length: 3\r\n\r\nabcde", false);
    failed("two lengths in one field", notFound + "Content-Length: 5, 3\r\n\r\nabcde", false);
    failed("length beside chunks", notFound + "Content-Length: 5\r\n" + chunks + "0\r\n\r\n", false);
    // Both chunks arrive intact, but without the chunk of size 0 the close means a body cut short,
    // not its end.
    failed("closed before the last chunk", notFound + chunks, true);
    failed("shorter than its length", notFound + "Content-Length: 10\r\n\r\nabcde", true);
    failed("body beyond its limit", notFound + "Content-Length: 5\r\n\r\nabcde", false, 4);
    failed("an interim response alone", "HTTP/1.1 100 Continue\r\n\r\n", true);
    // With two targets there is no telling which one is meant, so neither may be picked.
    failed("redirection with two Location fields",
           "HTTP/1.1 302 Found\r\nLocation: /registered\r\nLocation: /free\r\nContent-Length: 0\r\n\r\n", false);
}

void tst_CurlMulti::responseIsRead()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, closes);
    QFETCH(qsizetype, bodyLimit);
    QFETCH(bool, read);
    ScriptedServer server;
    server.response = response;
    server.closeAfterResponse = closes;
    CurlMulti multi;
    CurlTransfer transfer(multi);
    const Ends ends(transfer);

    QVERIFY(transfer.start({server.url(), {}, {}, bodyLimit}));
    // start() must not report the end from inside the call; it comes later through the event loop.
    QCOMPARE(ends.count(), 0u);

    QTRY_COMPARE(ends.count(), 1u);
    const Result<CurlTransfer::Response>& result = ends.list.front();
    QVERIFY2(result.isOk() == read, qPrintable(result.reason()));
    // Even where it failed, a response came, but for the one row that has none.
    QCOMPARE(transfer.responded(), QByteArrayView(QTest::currentDataTag()) != "an interim response alone");
    if (!read)
        return;
    QTEST(result->status, "status");
    QTEST(result->framing, "framing");
    QTEST(result->body, "body");
}

// Two hosts, four transfers at once on each: all are asked before any is answered,
// and a second round goes over the first one's connections.
void tst_CurlMulti::manyTransfersAtOnceKeepTheirConnections()
{
    constexpr int perHost = 4;
    std::array<ScriptedServer, 2> hosts;
    CurlMulti multi;
    std::vector<std::unique_ptr<CurlTransfer>> transfers;
    std::vector<std::unique_ptr<Ends>> ends;
    // Eight transfers: even indexes go to the first host, odd ones to the second.
    for (std::size_t index = 0; index < perHost * hosts.size(); ++index) {
        transfers.push_back(std::make_unique<CurlTransfer>(multi));
        ends.push_back(std::make_unique<Ends>(*transfers.back()));
    }

    for (std::size_t round = 1; round <= 2; ++round) {
        for (ScriptedServer& host : hosts)
            host.hold = true;
        for (std::size_t index = 0; index < transfers.size(); ++index)
            QVERIFY(transfers[index]->start(echoRequest(hosts[index % hosts.size()], QByteArray::number(index))));
        for (ScriptedServer& host : hosts) {
            // Reaching four held requests proves that they were under way together, since none has
            // been answered yet. It also forces four connections to each host in the first round.
            QTRY_COMPARE(host.held(), perHost);
            host.hold = false;
            host.release();
        }
        for (std::size_t index = 0; index < transfers.size(); ++index) {
            // Each transfer is started again in the second round, so its list grows by one end a
            // round. Its index comes back as the body, which would show answers that got mixed up
            // between transfers.
            QTRY_COMPARE(ends[index]->count(), round);
            QCOMPARE(ends[index]->body(round - 1), QByteArray::number(index));
        }
    }
    // Still four after eight requests to each host, so the second round opened no new connection.
    for (const ScriptedServer& host : hosts)
        QCOMPARE(host.connections, perHost);
}

void tst_CurlMulti::abortedTransferLeavesTheOthers()
{
    ScriptedServer server;
    server.hold = true;
    CurlMulti multi;
    CurlTransfer first(multi);
    CurlTransfer aborted(multi);
    CurlTransfer last(multi);
    const Ends firstEnds(first);
    const Ends abortedEnds(aborted);
    const Ends lastEnds(last);
    QVERIFY(first.start(echoRequest(server, "first")));
    QVERIFY(aborted.start(echoRequest(server, "aborted")));
    QVERIFY(last.start(echoRequest(server, "last")));
    // Waits until the server has all three requests, so that the abort hits a transfer that is
    // truly under way.
    QTRY_COMPARE(server.held(), 3);

    aborted.abort();
    server.release();

    QTRY_COMPARE(firstEnds.count(), 1u);
    QTRY_COMPARE(lastEnds.count(), 1u);
    QCOMPARE(firstEnds.body(), QByteArray("first"));
    QCOMPARE(lastEnds.body(), QByteArray("last"));
    // An abort ends a transfer without finished(). This is checked after the other two have ended,
    // when a stray signal has had time to come.
    QCOMPARE(abortedEnds.count(), 0u);
}

// Where there is no response, why, in German; libcurl's text only where it says more.
void tst_CurlMulti::failureSaysWhy_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<ScriptedServer::Unanswered>("unanswered");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("reason"); // a regular expression for all of it

    const auto none = ScriptedServer::Unanswered::No;
    // "refused" and "https" make failureSaysWhy() change the URL; rows with an empty value rely on
    // the server's behaviour alone.
    QTest::newRow("refused") << u"refused"_s << none << false << u"Verbindung abgelehnt"_s;
    QTest::newRow("reset") << QString() << ScriptedServer::Unanswered::Reset << false
                           << u"Verbindung vom Server zurückgesetzt"_s;
    QTest::newRow("closed") << QString() << ScriptedServer::Unanswered::Close << false
                            << u"Verbindung ohne Antwort beendet"_s;
    QTest::newRow("silent") << QString() << none << true << u"Zeitüberschreitung nach 300 ms"_s;
    // The text in brackets varies with the TLS library, so the pattern only asks that there is
    // some.
    QTest::newRow("TLS to a plain server") << u"https"_s << none << false << uR"(TLS-Fehler \(.+\))"_s;
}

void tst_CurlMulti::failureSaysWhy()
{
    QFETCH(QString, failure);
    QFETCH(ScriptedServer::Unanswered, unanswered);
    QFETCH(bool, silent);
    QFETCH(QString, reason);
    ScriptedServer server;
    server.unanswered = unanswered;
    server.hold = silent;
    QByteArray url = server.url();
    if (failure == u"refused") {
        // Borrows a port that was just free. The listener is gone at the end of this block, before
        // the transfer starts, so the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/";
    } else if (failure == u"https") {
        url.replace("http:", "https:");
        // Sent as the connection opens, because the server would otherwise wait for a blank line
        // that a TLS greeting need not contain, and the transfer would time out instead.
        server.greeting = "HTTP/1.1 400 Bad Request\r\n\r\n";
    }
    CurlMulti multi;
    CurlTransfer transfer(multi);
    const Ends ends(transfer);
    // The limit of 300 ms holds for each row, but only the silent one should reach it and name it
    // in its reason.
    QVERIFY(transfer.start({url, {}, {}, 100, 300ms}));
    QTRY_COMPARE(ends.count(), 1u);
    const QString said = ends.list.front().reason();
    // Anchored, so the pattern must match the whole reason; extra text around the German wording
    // fails the row.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(reason)).match(said).hasMatch(),
             qPrintable(said));
}

QTEST_GUILESS_MAIN(tst_CurlMulti)
#include "tst_curlmulti.moc"
