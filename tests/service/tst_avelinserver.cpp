/*
 * Runs the built server as a process of its own and judges it from outside: by its exit code, its
 * output, its answers over HTTP and the files it writes. The registries are played by a fake RDAP
 * server in the test's own thread or by a file of registered names, and DNS is switched off or a
 * local resolver. Tests of the service read the port from its first line of output and then
 * connect to it. Tests of the probe wait for it to end and split its output into tables at the
 * blank lines.
 */
#include "core/ExitCode.h"
#include "contract/Suffixes.h"
#include "service/registry/RegistryData.h"
#include "service/registry/WhoisTable.h"
#include "tests/net/UnboundServer.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/OwnCache.h"
#include "tests/service/RawHttpConnection.h"
#include "tests/service/ServiceClient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// --probe with every registry's RDAP server the fake, no WHOIS server, and dns for --dns.
QStringList probeArguments(const FakeRdapServer& rdap, const QString& dns)
{
    QStringList arguments{u"--probe"_s, u"--dns"_s, dns};
    for (const QString& suffix : Suffixes::all()) {
        // Each suffix is tied to the fake by suffix=URL, so that the probe does not turn to a real
        // registry for any of them.
        arguments << u"--rdap"_s << suffix + u'=' + rdap.base().toString();
        // Nothing after the equals sign means no WHOIS server for the suffix. The option is given
        // only where the table has a server to take away.
        if (WhoisTable::find(suffix))
            arguments << u"--whois"_s << suffix + u'=';
    }
    return arguments;
}

// Starts the server on a free port and gives that port, 0 when it does not start.
quint16 startServer(QProcess& server, QStringList arguments, const QString& listen = u"127.0.0.1:0"_s)
{
    // The arguments are a copy, so adding --listen leaves the caller's list as it was. Port 0 lets
    // the system choose a free port, which keeps tests that run side by side apart.
    server.start(QStringLiteral(AVELIN_SERVER), arguments << u"--listen"_s << listen);
    // The first output is the banner. The wait also ends without it when the server exits early or
    // 30 seconds, QProcess's default, have passed.
    if (!server.waitForReadyRead())
        return 0;
    const QString banner = QString::fromUtf8(server.readLine());
    // The pattern asks for the numeric loopback address, so a server told to listen on localhost
    // has to name that address in its banner as well.
    const QRegularExpressionMatch port
        = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/cgi-bin/avelin/avelin\\.cgi\\?domain=$"))
              .match(banner.trimmed());
    // The caller only sees port 0; the warning keeps the line that did not match for whoever reads
    // the test's log.
    if (!port.hasMatch())
        qWarning("banner: %s", qPrintable(banner));
    return port.hasMatch() ? quint16(port.captured(1).toUInt()) : 0;
}

QStringList offlineRegistry()
{
    // With this file the server answers from a list instead of asking a registry: the tests rely
    // on vergeben.de being in it and frei.de not.
    return {u"--registry"_s, QFINDTESTDATA("data/registered.txt")};
}

// How many checks wait for their turn at a registry host, as /metrics says.
int checksWaiting(quint16 port)
{
    RawHttpConnection connection(port);
    connection.send(RawHttpConnection::request("/metrics", "Connection: close\r\n"));
    // A failed request gives an empty body and so a count of 0. Callers should therefore wait for
    // a number above 0, as the polling in stopAnswersChecksTheRegistryDoesNot() does.
    const QByteArray text = connection.next().value_or(RawResponse{}).body;
    int waiting = 0;
    // There is one sample for each set of labels, on a line of its own; the multiline option makes
    // ^ and $ match at every line and not just at the ends of the text.
    static const QRegularExpression sample(u"^avelin_registry_checks_waiting\\{[^}]*\\} (\\d+)$"_s,
                                           QRegularExpression::MultilineOption);
    // The hosts' numbers are added up: samples of 3 and 4 give 7.
    for (const QRegularExpressionMatch& match : sample.globalMatch(QString::fromUtf8(text)))
        waiting += match.captured(1).toInt();
    return waiting;
}

QStringList lines(const QString& path)
{
    QFile file(path);
    // A file that is not there reads as one without lines, so a missing log shows up as a wrong
    // count in the test. The line break at the end adds no empty line.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Where systemd hears a Type=notify service: a datagram socket of the test's own.
class NotifySocket
{
public:
    explicit NotifySocket(const QString& path) : m_path(path)
    {
        // Non-blocking, so that messages() returns when the queue is empty instead of waiting for
        // the next datagram. Close-on-exec keeps the server started later from inheriting the
        // test's end.
        m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a small fixed array. qstrncpy() cuts a longer path to fit and still ends it
        // with a zero byte, and the socket would then be bound under the shortened name.
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        // A constructor cannot use QVERIFY to any effect on the test that calls it, so the result
        // is kept for isBound().
        m_bound = ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() { ::close(m_socket); }

    bool isBound() const { return m_bound; }
    QString path() const { return m_path; }
    // Every message so far, one per datagram.
    QByteArrayList messages()
    {
        char buffer[4096];
        ssize_t size = 0;
        // One recv() takes one datagram off the queue, and what goes beyond 4096 bytes of it is
        // lost. The loop ends at -1, when nothing more is waiting.
        while ((size = ::recv(m_socket, buffer, sizeof buffer, 0)) > 0)
            m_messages.append(QByteArray(buffer, size));
        return m_messages;
    }

private:
    QString m_path;
    int m_socket = -1;
    bool m_bound = false;
    // Received datagrams are gone from the socket, so they are collected here. That lets a test
    // call messages() again and again while it polls and still see the first one.
    QByteArrayList m_messages;
};

} // namespace

// The program itself, started the way a user starts it.
class TestAvelinServer : public QObject
{
    Q_OBJECT

private slots:
    void refusesBadArguments_data();
    void refusesBadArguments();
    void printsVersion();
    void journalLinesNameTheProgramOnce_data();
    void journalLinesNameTheProgramOnce();
    void servesChecks_data();
    void servesChecks();
    void workersShareAnswersAndLimits_data();
    void workersShareAnswersAndLimits();
    void stopsOnceChecksUnderWayAreAnswered_data();
    void stopsOnceChecksUnderWayAreAnswered();
    void stopAnswersChecksTheRegistryDoesNot();
    void hangUpReopensAccessLog();
    void tellsTheServiceManager();
    void probeShowsCanaries_data();
    void probeShowsCanaries();
    void probeSaysWhy();
    void journalSaysWhyOncePerHost();
    void probeShowsDnsEvidence_data();
    void probeShowsDnsEvidence();
    void probeFailsWhenDnsCountsForNoSuffix_data();
    void probeFailsWhenDnsCountsForNoSuffix();

private:
    // Not a slot, as QTest would run a private slot as a test of its own.
    void runDnsProbe();

    // QTest uses one object for all rows, so what the first row stores here is there for the next
    // ones.
    QString m_dnsProbeOutput;
};

void TestAvelinServer::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("listen, no port") << QStringList{u"--listen"_s, u"127.0.0.1"_s} << "--listen erwartet";
    QTest::newRow("listen, host name") << QStringList{u"--listen"_s, u"checks.example:8080"_s} << "--listen erwartet";
    QTest::newRow("listen, port too big") << QStringList{u"--listen"_s, u"127.0.0.1:70000"_s} << "--listen erwartet";
    QTest::newRow("listen, short IPv4") << QStringList{u"--listen"_s, u"127.1:8080"_s} << "--listen erwartet";
    QTest::newRow("RDAP, no TLD") << QStringList{u"--rdap"_s, u"avelinxyz=https://a.example/"_s} << "--rdap erwartet";
    // The address is a good one, which leaves the file as the only thing to refuse.
    QTest::newRow("missing registry file") << QStringList{u"--registry"_s, u"/nonexistent/vergeben.txt"_s,
                                                          u"--listen"_s, u"127.0.0.1:0"_s}
                                           << "Die Registerdatei „/nonexistent/vergeben.txt“ kann nicht";
    QTest::newRow("access log in a missing folder")
        << QStringList{u"--access-log"_s, u"/nonexistent/anfragen.log"_s, u"--listen"_s, u"127.0.0.1:0"_s}
        << "Das Anfrageprotokoll „/nonexistent/anfragen.log“ kann nicht geöffnet werden";
    QTest::newRow("shared state, host name") << QStringList{u"--shared-state"_s, u"redis://redis.example:6379"_s}
                                             << "--shared-state erwartet";
    QTest::newRow("workers, none") << QStringList{u"--workers"_s, u"0"_s} << "--workers erwartet";
    QTest::newRow("workers, no number") << QStringList{u"--workers"_s, u"vier"_s} << "--workers erwartet";
    QTest::newRow("cache entries, negative") << QStringList{u"--cache-entries"_s, u"-1"_s}
                                             << "--cache-entries erwartet";
    // One wrong word is enough: de is a suffix, and the error names xyzzy.
    QTest::newRow("probe, no suffix") << QStringList{u"--probe"_s, u"de"_s, u"xyzzy"_s}
                                      << "--probe erwartet „all“ oder Endungen, getrennt durch Leerzeichen (etwa eu "
                                         "ch co.uk); „xyzzy“ ist keine Endung";
    QTest::newRow("instances, nothing shared") << QStringList{u"--instances"_s, u"3"_s} << "--instances gilt nur";
    // An offline registry asks nobody: there is no budget to share.
    QTest::newRow("shared state, offline registry")
        << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379"_s, u"--registry"_s,
                       QFINDTESTDATA("data/registered.txt")}
        << "--shared-state gilt nur für die Registrierungsstellen selbst";
}

void TestAvelinServer::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QProcess server;
    // Started directly and not through startServer(), which would add a --listen of its own to the
    // arguments under test.
    server.start(QStringLiteral(AVELIN_SERVER), arguments);
    // A server that accepted the arguments would go on running, and the test would fail here once
    // the wait is over.
    QVERIFY(server.waitForFinished());
    QCOMPARE(server.exitCode(), ExitCode::badStart);
    const QString stderrText = QString::fromUtf8(server.readAllStandardError());
    // stderr is a pipe here and not the journal, so the program's name stands before the error.
    // Only the start is compared, as the rows hold no more than that.
    QVERIFY2(stderrText.startsWith(QStringLiteral("avelin-server: ") + error), qPrintable(stderrText));
}

void TestAvelinServer::printsVersion()
{
    // With the RDAP bootstrap it has: without a refreshed one, its own.
    const QTemporaryDir cache;
    QProcess server;
    // The cache folder is new and empty. With the user's own, a directory refreshed earlier could
    // be reported in place of the built-in one.
    server.setProcessEnvironment(withCacheIn(cache.path()));
    server.start(QStringLiteral(AVELIN_SERVER), {QStringLiteral("--version")});
    QVERIFY(server.waitForFinished());
    QCOMPARE(server.exitCode(), 0);
    // The whole output is compared, so the date here has to change together with the built-in
    // directory.
    QCOMPARE(server.readAllStandardOutput(),
             QByteArray("avelin-server " AVELIN_VERSION "\nIANA-RDAP-Verzeichnis vom 23.07.2026 (eingebaut)\n"));
}

// Under systemd, stderr is the journal when JOURNAL_STREAM names it: the journal puts
// "avelin-server[PID]: " before each line, and the line does not repeat the name.
void TestAvelinServer::journalLinesNameTheProgramOnce_data()
{
    QTest::addColumn<bool>("journal");
    QTest::addColumn<QString>("line");

    const QString error = u"--listen erwartet die Adresse"_s;
    QTest::newRow("the journal") << true << error;
    QTest::newRow("a file") << false << u"avelin-server: "_s + error;
}

void TestAvelinServer::journalLinesNameTheProgramOnce()
{
    QFETCH(bool, journal);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"stderr"_s);
    // The file must exist before the server starts, because its inode number goes into the
    // environment.
    QFile(path).open(QIODevice::WriteOnly);
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
    // JOURNAL_STREAM holds the device and inode number of the journal's stream as device:inode.
    // For a file 5:70 the journal row sets 5:70, which matches stderr, and the other row 5:71,
    // which does not.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Another stream's, for a file that is not the journal.
    environment.insert(u"JOURNAL_STREAM"_s,
                       u"%1:%2"_s.arg(quint64(status.st_dev)).arg(quint64(status.st_ino) + (journal ? 0 : 1)));
    QProcess server;
    server.setProcessEnvironment(environment);
    // Makes the file itself the server's stderr, so that the server finds the same device and
    // inode there as stat() gave above.
    server.setStandardErrorFile(path, QIODevice::Append);
    // An address that cannot be read makes the server write its error and end by itself, without a
    // signal.
    server.start(QStringLiteral(AVELIN_SERVER), {u"--listen"_s, u"nirgends"_s});
    QVERIFY(server.waitForFinished());
    QCOMPARE(server.exitCode(), ExitCode::badStart);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    // The check is on the beginning of the text: a name repeated in the journal row would come
    // before the expected words.
    QVERIFY2(text.startsWith(line), qPrintable(text));
}

void TestAvelinServer::servesChecks_data()
{
    QTest::addColumn<QString>("listen");
    QTest::newRow("IP address") << u"127.0.0.1:0"_s;
    // Also shows that localhost is taken as a listening address, while another host name is
    // refused in refusesBadArguments().
    QTest::newRow("localhost") << u"localhost:0"_s;
}

void TestAvelinServer::servesChecks()
{
    QFETCH(QString, listen);
    QProcess server;
    const quint16 port = startServer(server, offlineRegistry(), listen);
    QVERIFY(port != 0);
    ServiceClient client(port);
    QCOMPARE(client.pageFor(QStringLiteral("vergeben.de")), QStringLiteral("registered.htm"));
    QCOMPARE(client.pageFor(QStringLiteral("frei.de")), QStringLiteral("free.htm"));
    // Sends SIGTERM, on which the server ends in an orderly way. Without it the process would be
    // killed when the QProcess goes out of scope.
    server.terminate();
    QVERIFY(server.waitForFinished());
}

void TestAvelinServer::workersShareAnswersAndLimits_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("one") << 1;
    QTest::newRow("four") << 4;
}

// However many threads serve the clients, a strict registry sees one service: never
// more at once or within a second than it allows, each name asked once, and every
// thread answers from what any of them learnt.
void TestAvelinServer::workersShareAnswersAndLimits()
{
    QFETCH(int, workers);
    FakeRdapServer rdap;
    rdap.behaviour = FakeRdapServer::Behaviour::Domain;
    // With a tenth of a second for each answer, requests overlap at the registry. Instant answers
    // would hardly ever put two in flight and so would not test the limit.
    rdap.delay = std::chrono::milliseconds(100);
    // The limits the fake holds the service to: two requests at once and five within a second. The
    // same numbers are measured again at the end of the first round.
    rdap.strictInFlight = 2;
    rdap.strictPerSecond = 5;
    QProcess server;
    // WHOIS and DNS are off for de, so that the fake is the only source and its count of requests
    // tells all.
    const quint16 port = startServer(server, {u"--workers"_s, QString::number(workers), u"--rdap"_s,
                                              u"de="_s + rdap.base().toString(), u"--whois"_s, u"de="_s,
                                              u"--dns"_s, u"off"_s});
    QVERIFY(port != 0);
    constexpr int names = 12;
    // Many clients, so that each thread gets some.
    const auto askAll = [port] {
        // All the requests are sent before the first answer is read; reading each at once would
        // put the checks one after another and never reach the limits.
        std::vector<std::unique_ptr<RawHttpConnection>> clients;
        for (int i = 0; i < names; ++i) {
            clients.push_back(std::make_unique<RawHttpConnection>(port));
            clients.back()->send(RawHttpConnection::check("name" + QByteArray::number(i) + ".de"));
        }
        QStringList pages;
        for (const std::unique_ptr<RawHttpConnection>& client : clients) {
            // Answers are read in the order of sending. One that arrives early stays with its
            // connection until its turn comes, and a missing one becomes "none" so that the lists
            // still line up.
            const std::optional<RawResponse> response = client->next();
            pages << (response ? response->page() : u"none"_s);
        }
        return pages;
    };
    const QStringList everyRegistered(names, u"registered.htm"_s);
    // Twelve names at five a second need more than two seconds, so this round cannot pass unless
    // checks wait for their turn.
    QCOMPARE(askAll(), everyRegistered);
    QCOMPARE(rdap.refusedRequests(), QStringList());
    QVERIFY2(rdap.mostInFlight() <= 2, qPrintable(QString::number(rdap.mostInFlight())));
    QVERIFY2(rdap.mostInOneSecond() <= 5, qPrintable(QString::number(rdap.mostInOneSecond())));
    // The limits would also hold if a name were asked again later; the count shows that it was
    // not.
    QCOMPARE(rdap.requests().size(), names);
    // New connections, which may land on other threads than before. The count of requests stays at
    // twelve, so these answers come from what the first round learnt.
    QCOMPARE(askAll(), everyRegistered);
    QCOMPARE(rdap.requests().size(), names);
    server.terminate();
    QVERIFY(server.waitForFinished());
    QCOMPARE(server.exitCode(), 0);
}

void TestAvelinServer::stopsOnceChecksUnderWayAreAnswered_data()
{
    QTest::addColumn<int>("signal");

    QTest::newRow("SIGTERM, from the service manager") << SIGTERM;
    QTest::newRow("SIGINT, from a terminal") << SIGINT;
}

// The check under way still gets its answer; no new client is taken meanwhile.
void TestAvelinServer::stopsOnceChecksUnderWayAreAnswered()
{
    QFETCH(int, signal);
    FakeRdapServer rdap;
    rdap.behaviour = FakeRdapServer::Behaviour::Domain;
    // The fake keeps the request open until release(), which holds the check in the middle for as
    // long as the test needs.
    rdap.hold = true;
    QProcess server;
    const quint16 port
        = startServer(server, {u"--rdap"_s, u"de="_s + rdap.base().toString(), u"--whois"_s, u"de="_s,
                               u"--dns"_s, u"off"_s});
    QVERIFY(port != 0);
    RawHttpConnection underWay(port);
    underWay.send(RawHttpConnection::check("vergeben.de"));
    // The signal must not come before the check has reached the registry, or there would be
    // nothing under way to finish.
    QTRY_COMPARE(rdap.inFlight(), 1);
    QCOMPARE(::kill(pid_t(server.processId()), signal), 0);
    QByteArray told;
    // Each read takes only what has arrived so far, so the pieces are joined before the message is
    // looked for. Once it is there the server has stopped listening, and the attempt to connect
    // below does not race with the signal.
    QTRY_VERIFY((told += server.readAllStandardError()).contains("Nimmt keine Anfragen mehr an"));
    QTcpSocket later;
    later.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!later.waitForConnected(1000));
    // The open check is what keeps the process alive here; only release() lets it go on to its
    // end.
    QCOMPARE(server.state(), QProcess::Running);
    rdap.release();
    const std::optional<RawResponse> response = underWay.next();
    QVERIFY(response);
    QCOMPARE(response->page(), QStringLiteral("registered.htm"));
    // The client is told that the connection will not be used again, as the server is going away.
    QCOMPARE(response->headers.value("connection"), QByteArray("close"));
    QTRY_COMPARE(server.state(), QProcess::NotRunning);
    // A process killed by the signal would count as crashed, and its exit code would mean nothing.
    // That is why this comes before the exit code.
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
}

// Checks queued behind a registry that never answers, at the check address, through the
// API, in a batch and from the form: each request still gets its answer and its
// access-log line, every name "cannot tell" and why, before the service ends as it should.
void TestAvelinServer::stopAnswersChecksTheRegistryDoesNot()
{
    constexpr int checks = 20;
    constexpr int gets = 6;
    FakeRdapServer rdap;
    // Never released in this test, so no name can get a real answer and the service has to give up
    // on the registry by itself.
    rdap.hold = true;
    QTemporaryDir dir;
    const QString accessLog = dir.filePath(u"access.log"_s);
    QProcess server;
    const quint16 port = startServer(server, {u"--rdap"_s, u"de="_s + rdap.base().toString(), u"--whois"_s,
                                              u"de="_s, u"--dns"_s, u"off"_s, u"--access-log"_s, accessLog});
    QVERIFY(port != 0);
    std::vector<std::unique_ptr<RawHttpConnection>> connections;
    for (int i = 0; i < checks; ++i) {
        connections.push_back(std::make_unique<RawHttpConnection>(port));
        connections.back()->send(RawHttpConnection::check("name" + QByteArray::number(i) + ".de"));
    }
    std::vector<std::unique_ptr<RawHttpConnection>> domains;
    for (int i = 0; i < gets; ++i) {
        // Each kind of request comes from a loopback address of its own, so the service sees four
        // clients rather than one with all the requests.
        domains.push_back(std::make_unique<RawHttpConnection>(port, QHostAddress(u"127.0.0.2"_s)));
        domains.back()->send(RawHttpConnection::request("/api/v1/domains/api" + QByteArray::number(i) + ".de"));
    }
    const QByteArray names = R"({"names":["b0.de","b1.de","b2.de","b3.de"]})";
    RawHttpConnection batch(port, QHostAddress(u"127.0.0.3"_s));
    batch.send(RawHttpConnection::post("/api/v1/domains", names));
    RawHttpConnection form(port, QHostAddress(u"127.0.0.4"_s));
    // %0D%0A is an encoded line break: the form sends three names, one on each line.
    form.send(RawHttpConnection::post("/pruefen", "namen=f0.de%0D%0Af1.de%0D%0Af2.de"));
    // Every name with the registry, or waiting for its turn there.
    QTRY_COMPARE(rdap.inFlight() + checksWaiting(port), checks + gets + 4 + 3);
    // The sum awaited above is 20 + 6 + 4 + 3 = 33 names, so no request is still on its way when
    // the signal comes. One that arrived later would find the door closed and get no answer.
    QCOMPARE(::kill(pid_t(server.processId()), SIGTERM), 0);
    // The QTRY macros wait five seconds by default. Giving up on a silent registry may take
    // longer, hence the 40 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(server.state(), QProcess::NotRunning, 40000);
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    int answered = 0;
    for (const std::unique_ptr<RawHttpConnection>& connection : connections) {
        const std::optional<RawResponse> response = connection->next();
        // Counted rather than compared one by one, so that a failure tells how many of the twenty
        // went without their answer. The answers are read only now, after the process has ended,
        // from what it had sent before.
        answered += response && response->page() == u"unbekannt.htm";
    }
    QCOMPARE(answered, checks);
    for (const std::unique_ptr<RawHttpConnection>& connection : domains) {
        const std::optional<RawResponse> response = connection->next();
        QVERIFY(response);
        QCOMPARE(QJsonDocument::fromJson(response->body).object().value(u"answer"_s), u"unknown"_s);
    }
    const std::optional<RawResponse> batchAnswer = batch.next();
    QVERIFY(batchAnswer);
    const QJsonArray objects = QJsonDocument::fromJson(batchAnswer->body).array();
    // The batch gets one object for each name, so none of the four has been left out.
    QCOMPARE(objects.size(), 4);
    for (const QJsonValue& object : objects)
        QCOMPARE(object[u"answer"_s], u"unknown"_s);
    const std::optional<RawResponse> page = form.next();
    QVERIFY(page);
    // One table cell for each of the form's three names carries the words for an answer that
    // cannot be told.
    QCOMPARE(page->body.count("<td>Keine eindeutige Auskunft."), 3);
    // checksWaiting() asked for /metrics an unknown number of times. The filter keeps such lines,
    // should they be logged, out of the count.
    const QStringList logged = lines(accessLog).filter(QRegularExpression(u"avelin\\.cgi|/api/|/pruefen"_s));
    // A request has one line however many names it holds: 20 + 6 and one each for the batch and
    // the form make 28.
    QCOMPARE(logged.size(), checks + gets + 2);
    QVERIFY(server.readAllStandardError().contains("Dienst wird beendet"));
}

// logrotate moves the log away and sends SIGHUP: the next request goes to a new file
// of the old name, and the service goes on.
void TestAvelinServer::hangUpReopensAccessLog()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"access.log"_s);
    QProcess server;
    const quint16 port = startServer(server, offlineRegistry() << u"--access-log"_s << path);
    QVERIFY(port != 0);
    ServiceClient client(port);
    QCOMPARE(client.pageFor(QStringLiteral("vergeben.de")), QStringLiteral("registered.htm"));
    // Renaming does not disturb the file the server has open: until it reopens the log, its lines
    // go on into access.log.1.
    QVERIFY(QFile::rename(path, path + u".1"_s));
    QCOMPARE(::kill(pid_t(server.processId()), SIGHUP), 0);
    QByteArray told;
    // Waits for the server's word that the new file is open. A request sent sooner could still be
    // written to the old one.
    QTRY_VERIFY((told += server.readAllStandardError())
                    .contains("Anfrageprotokoll „" + path.toUtf8() + "“ neu geöffnet."));
    QCOMPARE(client.pageFor(QStringLiteral("frei.de")), QStringLiteral("free.htm"));
    QCOMPARE(server.state(), QProcess::Running);
    // One line in each file shows that no request was lost or written twice across the change.
    QCOMPARE(lines(path + u".1"_s).size(), 1);
    QVERIFY(lines(path + u".1"_s).first().contains(u"domain=vergeben.de"_s));
    QCOMPARE(lines(path).size(), 1);
    QVERIFY(lines(path).first().contains(u"domain=frei.de"_s));
    server.terminate();
    QVERIFY(server.waitForFinished());
    QCOMPARE(server.exitCode(), 0);
}

// Type=notify: ready once it listens, a watchdog ping at half the interval systemd set,
// and stopping once told to stop.
void TestAvelinServer::tellsTheServiceManager()
{
    QTemporaryDir dir;
    NotifySocket manager(dir.filePath(u"notify"_s));
    QVERIFY(manager.isBound());
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"NOTIFY_SOCKET"_s, manager.path());
    // Microseconds: 200000 are 200 milliseconds, which makes a ping due every 100.
    environment.insert(u"WATCHDOG_USEC"_s, u"200000"_s);
    server.setProcessEnvironment(environment);
    const quint16 port = startServer(server, offlineRegistry());
    QVERIFY(port != 0);
    // The first message and two pings. Polling gives the pings their time, and a slow machine
    // merely takes longer.
    QTRY_VERIFY(manager.messages().size() >= 3);
    // Readiness and status travel in one datagram, so they are compared as one message. The port
    // is the one from the banner, as the system chose it.
    const QByteArray ready = "READY=1\nSTATUS=Avelin-Prüfdienst bereit: http://127.0.0.1:" + QByteArray::number(port)
        + "/cgi-bin/avelin/avelin.cgi?domain=";
    QCOMPARE(manager.messages().first(), ready);
    QCOMPARE(manager.messages().mid(1, 2), QByteArrayList({"WATCHDOG=1", "WATCHDOG=1"}));
    server.terminate();
    // More pings may have come before it, so the message is looked for anywhere in the list and
    // not at a fixed place.
    QTRY_VERIFY(manager.messages().contains("STOPPING=1"));
    QTRY_COMPARE(server.state(), QProcess::NotRunning);
    QCOMPARE(server.exitCode(), 0);
}

void TestAvelinServer::probeShowsCanaries_data()
{
    QTest::addColumn<FakeRdapServer::Behaviour>("canary");
    QTest::addColumn<QString>("notFoundCounts");
    QTest::addColumn<int>("exitCode");

    // A canary is a name known to be registered. A server that knows it is believed when it says
    // of another name that it does not exist.
    QTest::newRow("canary known") << FakeRdapServer::Behaviour::Domain << "ja" << ExitCode::success;
    // A monitor that runs the probe must see that these servers cannot be believed.
    QTest::newRow("canary free") << FakeRdapServer::Behaviour::NotFound << "nein" << ExitCode::probeFailed;
}

// Every registry's RDAP server is the fake, and no WHOIS server is asked.
void TestAvelinServer::probeShowsCanaries()
{
    QFETCH(FakeRdapServer::Behaviour, canary);
    QFETCH(QString, notFoundCounts);
    QFETCH(int, exitCode);
    FakeRdapServer rdap;
    rdap.canaryBehaviour = canary;
    QProcess probe;
    probe.start(QStringLiteral(AVELIN_SERVER), probeArguments(rdap, u"off"_s));
    // The fake answers from this thread's event loop, so no blocking wait here.
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 60000);
    // The exit code depends on the canaries alone here. DNS counts for nothing in either row, yet
    // the first one succeeds, since DNS was switched off on purpose.
    QCOMPARE(probe.exitCode(), exitCode);
    const QStringList tables = QString::fromUtf8(probe.readAllStandardOutput()).split(u"\n\n"_s);
    // Blank lines part the output into three: where the registry data come from, the registries,
    // and DNS.
    QCOMPARE(tables.size(), 3);
    // Which registry data the probe's servers come from, first.
    QVERIFY2(tables[0].startsWith(u"Registrierungsdaten: IANA-RDAP-Verzeichnis vom "_s), qPrintable(tables[0]));
    const QStringList lines = tables[1].split(u'\n', Qt::SkipEmptyParts);
    // A heading and one row for each suffix, so none may be missing or have a second line.
    QCOMPARE(lines.size(), 1 + Suffixes::all().size());
    // Rows stand in the order of Suffixes::all(). Row 1 belongs to entry 0 because the heading is
    // row 0.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& suffix = Suffixes::all()[i - 1];
        // Columns are padded with spaces, so empty parts are dropped. The size is checked before
        // cells[3] is touched, as a short row would otherwise be read past its end.
        const QStringList cells = lines[i].split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(cells.size() > 3 && cells[0] == suffix && cells[1] == u"RDAP"
                     && cells[3] == RegistryData::shipped()->find(suffix)->canary, qPrintable(lines[i]));
        QVERIFY2(cells.contains(notFoundCounts), qPrintable(lines[i]));
    }
    // sliced(1) leaves out the heading. A switched-off DNS still has its rows, each with "nein"
    // and the reason at its end.
    for (const QString& line : tables[2].split(u'\n', Qt::SkipEmptyParts).sliced(1))
        QVERIFY2(line.contains(u" DNS "_s) && line.contains(u" nein "_s) && line.endsWith(u"DNS aus (--dns off)"_s),
                 qPrintable(line));
}

// The probe's output against a DNS server of the test's own, once for all rows.
void TestAvelinServer::runDnsProbe()
{
    // Under de only denic.de is delegated, so a made-up name does not exist there. The redirect
    // zone gives ws the same delegation for any name below it, made-up ones too. For org the
    // resolver fails, and com, which is not set up here, comes out as NXDOMAIN.
    UnboundServer dns("    local-zone: \"de.\" static\n"
                      "    local-data: \"denic.de. IN NS ns1.example.net.\"\n"
                      "    local-zone: \"ws.\" redirect\n"
                      "    local-data: \"ws. IN NS ns1.example.net.\"\n",
                      QByteArrayList{"org"});
    FakeRdapServer rdap;
    QProcess probe;
    probe.start(QStringLiteral(AVELIN_SERVER), probeArguments(rdap, dns.address().text()));
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 60000);
    // Success although ws, com and org do not count: DNS that can be believed under at least one
    // suffix, here de, does not fail the probe.
    QCOMPARE(probe.exitCode(), 0);
    // Stored last, after the checks above. If one of them fails the text stays empty, and the next
    // row tries again.
    m_dnsProbeOutput = QString::fromUtf8(probe.readAllStandardOutput());
}

void TestAvelinServer::probeShowsDnsEvidence_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("finding");

    QTest::newRow("delegations believed") << "de" << "ja" << "antwortet richtig";
    QTest::newRow("wildcard zone") << "ws" << "nein" << "Zufallsname delegiert";
    QTest::newRow("registry's name not delegated") << "com" << "nein" << "verisign.com nicht delegiert: NXDOMAIN";
    QTest::newRow("resolver failing") << "org" << "nein" << "Zufallsname ohne Antwort";
}

// The DNS rows after the registries' own, against a DNS server of the test's own.
void TestAvelinServer::probeShowsDnsEvidence()
{
    QFETCH(QString, suffix);
    QFETCH(QString, counts);
    QFETCH(QString, finding);
    // A failed check inside runDnsProbe() returns only from that method. The text is then empty,
    // splits into a single part, and the check for three tables stops this test.
    if (m_dnsProbeOutput.isEmpty())
        runDnsProbe();
    const QStringList tables = m_dnsProbeOutput.split(u"\n\n"_s);
    QCOMPARE(tables.size(), 3);
    const QStringList lines = tables[2].split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + Suffixes::all().size());
    // The space after the suffix keeps a longer one that begins alike from matching: "de " does
    // not find a row for dev.
    const auto row = std::find_if(lines.cbegin(), lines.cend(), [&suffix](const QString& line) {
        return line.startsWith(suffix + u' ');
    });
    QVERIFY(row != lines.cend());
    const QStringList cells = row->split(u' ', Qt::SkipEmptyParts);
    // Cell 2 is the resolver, cell 3 the canary and cell 6 whether its answers count. More than
    // six cells are required first, so that the last of these can be read.
    QVERIFY2(cells.size() > 6 && cells[1] == u"DNS" && cells[2].startsWith(u"127.0.0.1:"_s)
                 && cells[3] == RegistryData::shipped()->find(suffix)->canary && cells[6] == counts,
             qPrintable(*row));
    // The finding has several words, which the split spread over several cells, so it is sought in
    // the row as a whole.
    QVERIFY2(row->contains(finding), qPrintable(*row));
}

void TestAvelinServer::probeFailsWhenDnsCountsForNoSuffix_data()
{
    QTest::addColumn<QString>("resolver");
    QTest::addColumn<QString>("finding"); // on every suffix's row

    // With no zones set up the resolver denies every name, the registered canaries among them,
    // which gives it away.
    QTest::newRow("NXDOMAIN for every name") << "nxdomain" << "nicht delegiert: NXDOMAIN";
    QTest::newRow("every name delegated") << "wildcard" << "Zufallsname delegiert";
    // Nothing listens there: as gone as one that never answers, and told at once.
    QTest::newRow("gone") << "gone" << "Zufallsname ohne Antwort: abgewiesen";
}

// The registries answer as they should; a resolver whose delegations count under no
// suffix makes the probe fail all the same, as a registry that does not answer does.
void TestAvelinServer::probeFailsWhenDnsCountsForNoSuffix()
{
    QFETCH(QString, resolver);
    QFETCH(QString, finding);
    QByteArray zones;
    for (const QString& suffix : Suffixes::all()) {
        // One redirect zone for each suffix: any name below it, made-up ones too, gets the same NS
        // record and so looks delegated.
        zones += "    local-zone: \"" + suffix.toLatin1() + ".\" redirect\n    local-data: \"" + suffix.toLatin1()
            + ". IN NS ns1.example.net.\"\n";
    }
    UnboundServer dns(resolver == u"wildcard" ? zones : QByteArray());
    quint16 gone = 0;
    {
        // The system picks a free port, and leaving the block closes the socket again. The number
        // is kept, and queries sent there are refused at once instead of running into a timeout.
        QUdpSocket closed;
        QVERIFY(closed.bind(QHostAddress::LocalHost, 0));
        gone = closed.localPort();
    }
    // In the "gone" row the resolver above runs as well, but the probe is given the closed port.
    const QString address = resolver == u"gone" ? u"127.0.0.1:%1"_s.arg(gone) : dns.address().text();
    FakeRdapServer rdap;
    QProcess probe;
    probe.start(QStringLiteral(AVELIN_SERVER), probeArguments(rdap, address));
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 60000);
    QCOMPARE(probe.exitCode(), ExitCode::probeFailed);
    const QStringList tables = QString::fromUtf8(probe.readAllStandardOutput()).split(u"\n\n"_s);
    QCOMPARE(tables.size(), 3);
    // No registry is marked "nein", so it is DNS alone that makes the probe fail.
    QVERIFY2(!tables[1].contains(u" nein "_s), qPrintable(tables[1]));
    for (const QString& line : tables[2].split(u'\n', Qt::SkipEmptyParts).sliced(1))
        QVERIFY2(line.contains(u" nein "_s) && line.contains(finding), qPrintable(line));
    QVERIFY(probe.readAllStandardError().contains("DNS gilt für keine Endung"));
}

// Every registry's RDAP server is the fake, answering 500, and no WHOIS server is asked.
void TestAvelinServer::probeSaysWhy()
{
    FakeRdapServer rdap;
    rdap.behaviour = FakeRdapServer::Behaviour::ServerError;
    // The canary has a behaviour of its own in the fake and has to be set to fail too, or the
    // registries would still look able to answer for it.
    rdap.canaryBehaviour = FakeRdapServer::Behaviour::ServerError;
    QProcess probe;
    probe.start(QStringLiteral(AVELIN_SERVER), probeArguments(rdap, u"off"_s));
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 60000);
    QCOMPARE(probe.exitCode(), ExitCode::probeFailed);
    // The registries' table; the DNS table after it says nothing of them.
    const QStringList lines
        = QString::fromUtf8(probe.readAllStandardOutput()).split(u"\n\n"_s).value(1).split(u'\n', Qt::SkipEmptyParts);
    // Here each suffix takes two lines, its row and the reason below it, after the one heading.
    QCOMPARE(lines.size(), 1 + 2 * Suffixes::all().size());
    for (qsizetype i = 2; i < lines.size(); i += 2)
        QCOMPARE(lines[i], u"        Grund: %1: HTTP 500"_s.arg(rdap.base().authority()));
    // The probe's reasons are its table's; the journal stays for the service.
    QCOMPARE(probe.readAllStandardError(), QByteArray());
}

// A dead registry fails every check; the journal gets its reason once, not once a check.
void TestAvelinServer::journalSaysWhyOncePerHost()
{
    FakeRdapServer rdap;
    rdap.behaviour = FakeRdapServer::Behaviour::ServerError;
    QStringList arguments{u"--listen"_s, u"127.0.0.1:0"_s, u"--dns"_s, u"off"_s};
    for (const QString& suffix : Suffixes::all()) {
        // Only de has a server, the failing one. The empty address takes RDAP away from the
        // others, so that the host in the journal can be no other.
        const QString server = suffix == u"de" ? rdap.base().toString() : QString();
        arguments << u"--rdap"_s << suffix + u'=' + server;
        if (WhoisTable::find(suffix))
            arguments << u"--whois"_s << suffix + u'=';
    }
    QProcess server;
    server.start(QStringLiteral(AVELIN_SERVER), arguments);
    QVERIFY(server.waitForReadyRead());
    const QRegularExpressionMatch port
        = QRegularExpression(QStringLiteral(":(\\d+)/cgi-bin/")).match(QString::fromUtf8(server.readLine()));
    QVERIFY(port.hasMatch());
    ServiceClient client(quint16(port.captured(1).toUInt()));
    // Three different names, so that an answer kept from the first cannot serve the others and
    // each needs a check of its own.
    for (const QString& name : {u"eins.de"_s, u"zwei.de"_s, u"drei.de"_s})
        QCOMPARE(client.pageFor(name), u"unbekannt.htm"_s);
    server.terminate();
    // stderr is read after the end, when everything the server had to say is there.
    QVERIFY(server.waitForFinished());
    // The journal's line, then the service's own word that it stops.
    QCOMPARE(QString::fromUtf8(server.readAllStandardError()).section(u'\n', 0, 0),
             u"avelin.lookup: %1: HTTP 500"_s.arg(rdap.base().authority()));
}

// Gives the tests a QCoreApplication without a GUI. The fake RDAP server and the QTRY macros
// depend on its event loop.
QTEST_GUILESS_MAIN(TestAvelinServer)
#include "tst_avelinserver.moc"
