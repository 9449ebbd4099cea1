/*
 * Runs a CheckServer on local sockets against fake registries and compares the pages, headers and
 * log lines that clients get back. Each test completes its Rig's configuration first, then builds
 * the server from it, then opens connections. Where order matters, a test sets rdap.hold so that
 * lookups stay open, waits on inFlight() until they have reached the fake, and calls release()
 * once it has seen what should happen meanwhile. This ties the tests to observed states more than
 * to sleeps.
 */
#include "service/CheckServer.h"
#include "tests/service/FakeRegistries.h"
#include "tests/service/LoggedServer.h"
#include "tests/service/RawHttpConnection.h"
#include "tests/service/ServiceClient.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Rdap = FakeRdapServer::Behaviour;
using Whois = FakeWhoisServer::Behaviour;

// Qt Test finds the tests as private slots. It calls a slot ending in _data first, then the slot
// of the same name once for each row, where QFETCH reads the columns by name and type.
class TestCheckServerLookups : public QObject
{
    Q_OBJECT

private slots:
    void redirectNamesSource_data();
    void redirectNamesSource();
    void pipelinedAnswersKeepRequestOrder_data();
    void pipelinedAnswersKeepRequestOrder();
    void checkWithoutLookupIsAnsweredWhateverWaits_data();
    void checkWithoutLookupIsAnsweredWhateverWaits();
    void slowCheckKeepsItsConnection();
    void fullServerWaitsForABusyConnection();
    void stopAnswersEveryCheckRead();
};

// The redirect tells which source answered, in a header the window never reads.
void TestCheckServerLookups::redirectNamesSource_data()
{
    QTest::addColumn<QString>("registryFile");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("source");

    QTest::newRow("RDAP") << QString() << "beispiel.com" << QByteArray("rdap");
    QTest::newRow("offline registry") << QFINDTESTDATA("data/registered.txt") << "vergeben.de"
                                      << QByteArray("file");
    QTest::newRow("not a name") << QString() << "kein name.de" << QByteArray("none");
}

void TestCheckServerLookups::redirectNamesSource()
{
    QFETCH(QString, registryFile);
    QFETCH(QString, entry);
    QFETCH(QByteArray, source);
    // Declared before the server and so destroyed after it: the fakes are still there while the
    // server shuts down.
    Rig rig;
    rig.use(QStringLiteral("com"), Rdap::NotFound, Whois::Absent);
    rig.config.registryFile = registryFile;
    CheckServer server(rig.config);
    // Port 0 lets the system pick a free port, which serverPort() then tells, so tests running
    // side by side do not collide.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    ServiceClient client(server.serverPort());
    // The space in "kein name.de" cannot stand in a URL as it is; it goes out as "kein%20name.de".
    QNetworkReply* reply = client.check(QUrl::toPercentEncoding(entry));
    QVERIFY(!ServiceClient::page(reply).isEmpty());
    QCOMPARE(reply->rawHeader(QByteArrayLiteral("X-Avelin-Source")), source);
}

// .de answered by a held RDAP server, .com at once by WHOIS; all requests sent at once
// on one connection.
void TestCheckServerLookups::pipelinedAnswersKeepRequestOrder_data()
{
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QStringList>("pages");
    // How many of the row's entries are held at the RDAP server, which is the number of names
    // starting with "taken-".
    QTest::addColumn<int>("slow");

    const QString registered = QStringLiteral("registered.htm");
    const QString free = QStringLiteral("free.htm");
    QTest::newRow("slow registered, then fast free") << QByteArrayList{"taken-c.de", "free-b.com"}
                                                     << QStringList{registered, free} << 1;
    QTest::newRow("fast free, then slow registered") << QByteArrayList{"free-b.com", "taken-c.de"}
                                                     << QStringList{free, registered} << 1;
    QTest::newRow("slow registered, then syntax check") << QByteArrayList{"taken-c.de", "a_b.de"}
                                                        << QStringList{registered, QStringLiteral("syntax.htm")} << 1;
    QTest::newRow("slow registered, then other suffix") << QByteArrayList{"taken-c.de", "a.xyz"}
                                                        << QStringList{registered, QStringLiteral("typ.htm")} << 1;
    // Answers sent in the order they become ready would read free, registered, registered here, so
    // the comparison would fail.
    QTest::newRow("slow, fast, slow") << QByteArrayList{"taken-c.de", "free-b.com", "taken-d.de"}
                                      << QStringList{registered, free, registered} << 2;
}

void TestCheckServerLookups::pipelinedAnswersKeepRequestOrder()
{
    QFETCH(QByteArrayList, entries);
    QFETCH(QStringList, pages);
    QFETCH(int, slow);
    Rig rig;
    rig.useRdap(QStringLiteral("de"), Rdap::Domain);
    rig.useWhois(QStringLiteral("com"), Whois::Reply, QByteArray("No match for \"%1\"."));
    // Far longer than the test holds the lookups, so that they end by release() and not by timing
    // out.
    rig.config.limits.lookupTimeout = 10s;
    rig.rdap.hold = true;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(server.serverPort());
    QByteArray requests;
    for (const QByteArray& entry : entries)
        requests += RawHttpConnection::check(entry);
    connection.send(requests);
    // With two slow names this also shows that the third request was read and looked up while the
    // first still had no answer.
    QTRY_COMPARE(rig.rdap.inFlight(), slow);

    // The fast answers are there before the slow ones: each asked once more on another
    // connection, which is answered only once the service has it.
    RawHttpConnection other(server.serverPort());
    for (const QByteArray& entry : entries) {
        // A "taken-" name would wait here for the held RDAP server, which is released only after
        // this loop.
        if (!entry.startsWith("taken-")) {
            other.send(RawHttpConnection::check(entry));
            QVERIFY(other.next());
        }
    }
    rig.rdap.release();
    QStringList answered;
    // One response is read for each request; a missing one fails at the QVERIFY instead of leaving
    // a shorter list to compare.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<RawResponse> response = connection.next();
        QVERIFY(response);
        answered.append(response->page());
    }
    QCOMPARE(answered, pages);
}

// One client's pipelined checks wait for a registry that does not answer, and more of
// them wait unread; another client's check that needs no lookup is answered meanwhile.
void TestCheckServerLookups::checkWithoutLookupIsAnsweredWhateverWaits_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("page");

    QTest::newRow("syntax check") << RawHttpConnection::check("a_b.de") << QStringLiteral("syntax.htm");
    QTest::newRow("other suffix") << RawHttpConnection::check("a.xyz") << QStringLiteral("typ.htm");
    QTest::newRow("cached answer") << RawHttpConnection::check("cached.de") << QStringLiteral("registered.htm");
    // This request names a page directly and is not redirected to one, so the expected value is
    // the status.
    QTest::newRow("result page") << RawHttpConnection::request("/avelin/free.htm") << QStringLiteral("200");
}

void TestCheckServerLookups::checkWithoutLookupIsAnsweredWhateverWaits()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, page);
    Rig rig;
    rig.use(QStringLiteral("de"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    CheckServer server(rig.config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection greedy(server.serverPort());
    // Asked before the hold is set, so that the "cached answer" row finds it answered already.
    // With the hold set first, this check would itself be stuck.
    greedy.send(RawHttpConnection::check("cached.de"));
    QVERIFY(greedy.next());
    rig.rdap.hold = true;
    QByteArray flood;
    // The names all differ, flood0.de to flood199.de, so no check can be served by the answer to
    // another.
    for (int i = 0; i < 200; ++i)
        flood += RawHttpConnection::check("flood" + QByteArray::number(i) + ".de");
    greedy.send(flood);
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    RawHttpConnection other(server.serverPort(), client(2));
    other.send(request);
    const std::optional<RawResponse> response = other.next();
    QVERIFY(response);
    QCOMPARE(response->page(), page);
    // Still the same count: the answer came while the lookups were held, not because the queue had
    // moved on. They are never released in this test.
    QCOMPARE(rig.rdap.inFlight(), 2);
}

// Whatever the connection's own timeouts, it stays while its check is asked.
void TestCheckServerLookups::slowCheckKeepsItsConnection()
{
    Rig rig;
    rig.use(QStringLiteral("de"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    HttpLimits http;
    http.headerTimeout = 50ms;
    http.keepAliveTimeout = 50ms;
    rig.rdap.hold = true;
    CheckServer server(rig.config, http);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection connection(server.serverPort());
    connection.send(RawHttpConnection::check("beispiel.de"));
    QTRY_COMPARE(rig.rdap.inFlight(), 1);
    // Four times either connection timeout, counted from when the lookup has reached the registry,
    // yet far below the ten seconds the lookup may take.
    QTest::qWait(200);
    rig.rdap.release();
    const std::optional<RawResponse> response = connection.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("registered.htm"));
}

// No connection waiting for its answer is closed to make room, not even one whose
// request came with it: the new client's waits until one has its answer.
void TestCheckServerLookups::fullServerWaitsForABusyConnection()
{
    Rig rig;
    rig.use(QStringLiteral("de"), Rdap::Domain, Whois::Absent);
    rig.config.limits.lookupTimeout = 10s;
    HttpLimits http;
    // One fewer than the three connections opened below.
    http.connectionsHeld = 2;
    rig.rdap.hold = true;
    CheckServer server(rig.config, http);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpConnection first(server.serverPort());
    RawHttpConnection second(server.serverPort());
    RawHttpConnection third(server.serverPort());
    first.send(RawHttpConnection::check("first.de"));
    second.send(RawHttpConnection::check("second.de"));
    // Its name fails the syntax check and needs no lookup, so a delay can only come from the lack
    // of room, not from a registry.
    third.send(RawHttpConnection::check("a_b.de"));
    QTRY_COMPARE(rig.rdap.inFlight(), 2);
    rig.rdap.release();
    for (RawHttpConnection* connection : {&first, &second}) {
        const std::optional<RawResponse> response = connection->next();
        QVERIFY(response);
        QCOMPARE(response->page(), QStringLiteral("registered.htm"));
    }
    const std::optional<RawResponse> response = third.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("syntax.htm"));
}

// Checks queued behind a registry that takes its time: those it answers within the
// drain time get its answer, every other one "cannot tell" and why, each with its
// line in the access log, and none a closed connection.
void TestCheckServerLookups::stopAnswersEveryCheckRead()
{
    constexpr int checks = 30;
    Rig rig;
    // At 300 ms each, 30 checks need about 9 s. The drain time of 1 s covers roughly three of
    // them, so both outcomes occur.
    rig.answerOneAtATime(300ms);
    LoggedServer logged(rig.config);
    QVERIFY(logged.listening);
    CheckServer& server = logged.server;
    // Set up before stop() is called, so that the signal is recorded however early it comes.
    QSignalSpy stopped(&server, &CheckServer::stopped);
    std::vector<std::unique_ptr<RawHttpConnection>> connections;
    for (const QString& name : names(QStringLiteral("com"), checks)) {
        connections.push_back(std::make_unique<RawHttpConnection>(server.serverPort()));
        connections.back()->send(RawHttpConnection::check(name.toLatin1()));
    }
    // All 30 must be under way at the same moment, so this has to be reached before the registry's
    // first answer completes one.
    QTRY_COMPARE(server.checksUnderWay(), checks);

    server.stop(1s);

    int registered = 0;
    int stopping = 0;
    for (const std::unique_ptr<RawHttpConnection>& connection : connections) {
        const std::optional<RawResponse> response = connection->next();
        QVERIFY(response);
        QCOMPARE(response->headers.value("connection"), QByteArray("close"));
        // The comparison adds 1 or 0. A check ended by the stop is counted by its reason header
        // instead, whose text says that the service is shutting down.
        registered += response->page() == u"registered.htm";
        stopping += response->headers.value("x-avelin-reason") == "Dienst wird beendet";
    }
    // If either kind were missing, the test would say nothing about it; the message shows both
    // counts.
    QVERIFY2(registered > 0 && stopping > 0, qPrintable(QStringLiteral("%1, %2").arg(registered).arg(stopping)));
    // Together they must make 30, for example 3 and 27, so a response of neither kind fails the
    // test.
    QCOMPARE(registered + stopping, checks);
    // The signal may have come while the responses were read. wait() only notices a new one, so
    // the count is looked at first.
    QVERIFY(stopped.count() == 1 || stopped.wait());
    QCOMPARE(server.checksUnderWay(), 0);
    QCOMPARE(logged.loggedLines(), checks);
}

// A QCoreApplication is enough, as no test needs a window. The .moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCheckServerLookups)
#include "tst_checkserverlookups.moc"
