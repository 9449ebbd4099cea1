/*
 * Starts avelin-check as a separate process and compares its output, its messages and its exit
 * code with what a user should see. The servers it is pointed at are mostly fakes that live on the
 * test's own thread, so while the program runs the test has to keep its event loop going. One
 * helper runs the program with pipes and returns once it has ended, another runs it on a
 * pseudo-terminal and returns the screen, and tests that need to act in between start the process
 * themselves. Exit code 0 stands for a definite answer to each name, 1 for at least one name
 * without, 2 for a refused call, and an interrupt gives 128 plus the signal.
 */
#include "contract/CheckAddress.h"
#include "contract/Suffixes.h"
#include "service/CheckServer.h"
#include "service/registry/WhoisTable.h"
#include "tests/service/NoRegistry.h"
#include "tests/net/UnboundServer.h"
#include "tests/service/FakeRdapServer.h"

#include <QAbstractHttpServer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;

namespace {

// Fake registries for three suffixes, and no server at all for the others:
// nothing here reaches a real registry.
struct Registries
{
    // One fake for each kind of registry answer: not found makes a name free, a domain object
    // makes it registered, and a server error leaves it unknown.
    Registries()
    {
        free.behaviour = Rdap::NotFound;
        registered.behaviour = Rdap::Domain;
        unclear.behaviour = Rdap::ServerError;
    }

    // Builds the options that point the program at the fakes. Tests put further options and the
    // names behind them.
    QStringList arguments() const
    {
        // The addresses are read when this is called, because they depend on where each fake is
        // listening.
        const QHash<QString, QString> fakes{{u"de"_s, free.base().toString()},
                                            {u"com"_s, registered.base().toString()},
                                            {u"net"_s, unclear.base().toString()}};
        QStringList arguments{u"--dns"_s, u"off"_s};
        // Goes through all suffixes, not just the three with a fake: "de" gets an address, while
        // "org" gets "org=" with nothing behind it, since value() gives an empty string for a
        // missing key. Leaving a suffix out would leave it without an override.
        for (const QString& suffix : Suffixes::all()) {
            arguments << u"--rdap"_s << suffix + u'=' + fakes.value(suffix);
            // The WHOIS server is emptied as well for suffixes the table knows, so a lookup cannot
            // fall back to it.
            if (WhoisTable::find(suffix))
                arguments << u"--whois"_s << suffix + u'=';
        }
        return arguments;
    }

    FakeRdapServer free;
    FakeRdapServer registered;
    FakeRdapServer unclear;
};

// What one run of the program left behind; both streams are decoded as UTF-8 and kept apart.
struct Outcome
{
    // Stays -1 when the program did not start or did not end in time. No test expects that value,
    // so such a run fails at its exit code check at the latest.
    int exitCode = -1;
    QString out;
    QString err;
};

// The program as a user starts it; the fakes answer on this thread meanwhile.
Outcome run(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    // Connected before the start, so the end of a quick run is not missed.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(AVELIN_CHECK), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closing the channel gives the program the end of its input; one that reads names from
    // standard input would otherwise wait for more.
    process.closeWriteChannel();
    // Waits in an event loop, which the fakes need in order to answer. QProcess::waitForFinished()
    // would block this thread, and the program would wait for servers that cannot reply.
    if (!finished.wait(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The program on a terminal of its own, as from a shell: `now` is typed at once, `later`
// after long enough for a progress line to show. With `throughPipe`, both come through a
// pipe on standard input instead, closed after `later`. Gives all the terminal showed.
QByteArray onTerminal(const QStringList& arguments, const QByteArray& term, const QByteArray& now,
                      const QByteArray& later, bool throughPipe)
{
    // Everything the child needs is made before the fork.
    QByteArrayList argumentBytes{QByteArray(AVELIN_CHECK)};
    // argumentBytes owns the characters that argv points to, so it must stay unchanged from the
    // next loop until the child has been started.
    for (const QString& argument : arguments)
        argumentBytes.append(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    // execve() finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // TERM is set first and left out when the rest of the environment is copied, so the child sees
    // exactly one value for it.
    QByteArrayList environmentBytes{"TERM=" + term};
    for (char** variable = environ; *variable; ++variable) {
        if (!QByteArray(*variable).startsWith("TERM="))
            environmentBytes.append(*variable);
    }
    std::vector<char*> envp;
    for (QByteArray& variable : environmentBytes)
        envp.push_back(variable.data());
    // The environment list needs the same null pointer at its end as the arguments.
    envp.push_back(nullptr);

    // -1 marks an end that is not open; the code further down relies on that to close the writing
    // end at most once.
    int pipeEnds[2] = {-1, -1};
    if (throughPipe && ::pipe(pipeEnds) != 0)
        return {};
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error; this process gets
    // the other side of it in `terminal`.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        return {};
    // Between fork and execve the child makes nothing but plain system calls. With a pipe, only
    // standard input is replaced, so results and progress still go to the terminal. If the program
    // cannot be started, _exit() ends the child without running the test's own cleanup a second
    // time.
    if (child == 0) {
        if (throughPipe) {
            ::dup2(pipeEnds[0], STDIN_FILENO);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The reading end belongs to the child now; this process keeps just the one it writes to.
    if (throughPipe)
        ::close(pipeEnds[0]);
    // Text written to the terminal's side arrives as if typed; text for the pipe arrives as from
    // another program.
    const int input = throughPipe ? pipeEnds[1] : terminal;
    // An empty `now` writes nothing and returns 0, which is not an error, so tests may leave it
    // out.
    if (::write(input, now.constData(), size_t(now.size())) < 0)
        return {};
    QByteArray screen;
    QElapsedTimer clock;
    clock.start();
    bool laterWritten = false;
    // An upper limit for the run; normally the loop ends when the program closes the terminal.
    while (clock.elapsed() < 20000) {
        // The flag is set before writing, so `later` is sent once, on the first pass after 700 ms.
        if (!laterWritten && clock.elapsed() > 700) {
            laterWritten = true;
            if (::write(input, later.constData(), size_t(later.size())) < 0)
                break;
            // Closing the pipe is what ends the program's input. std::exchange leaves -1 behind,
            // so the descriptor is not closed again after the loop. A terminal has no such end,
            // which is why a test that types sends the Ctrl-D character itself.
            if (throughPipe)
                ::close(std::exchange(pipeEnds[1], -1));
        }
        // Fake registries on this thread answer meanwhile.
        QCoreApplication::processEvents();
        // Waits 10 ms at most, so the loop soon returns to the event loop and to the check for
        // `later`, even when the program prints nothing.
        pollfd readable{terminal, POLLIN, 0};
        if (::poll(&readable, 1, 10) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) // EIO: the program has ended and closed the terminal
            break;
        screen.append(buffer, got);
    }
    // Still open when the loop ended before `later` was sent, for example because the program quit
    // early.
    if (pipeEnds[1] >= 0)
        ::close(pipeEnds[1]);
    ::close(terminal);
    // The terminal is closed before this wait: that hangs up on a program still running after the
    // time limit, which could otherwise keep the wait from ending. The status is not used, since
    // callers judge by the screen.
    int status = 0;
    ::waitpid(child, &status, 0);
    return screen;
}

// How long a check took differs from run to run.
QString withoutTimes(QString output)
{
    // Sets the time to 0 in both formats. In JSON it is found by its key. In CSV it is the fifth
    // field: four fields are matched from the line's start, \K keeps them out of the replacement,
    // and the digits up to the next comma become 0, so "frei.de,frei.de,free,rdap,37," ends in
    // "rdap,0,". The header has no digits there and stays as it is.
    return output.replace(QRegularExpression(uR"("ms":\d+)"_s), uR"("ms":0)"_s)
        .replace(QRegularExpression(uR"(^(?:[^,\r\n]*,){4}\K\d+(?=,))"_s, QRegularExpression::MultilineOption),
                 u"0"_s);
}

// A server that is not ours: it redirects the check address and the API's address with
// one Location field for each of locations, "PORT" standing for its own port; each
// other target of routes ("TARGET -> LOCATION") to its location, and answers every
// other with a page. It remembers what it was asked.
class RedirectingServer : public QAbstractHttpServer
{
public:
    // Splits each route at its arrow: "/umweg/1 -> /umweg/2" is stored as target /umweg/1 with
    // location /umweg/2.
    RedirectingServer(QStringList locations, const QStringList& routes) : m_locations(std::move(locations))
    {
        for (const QString& route : routes)
            m_routes.insert(route.section(u" -> "_s, 0, 0), route.section(u" -> "_s, 1));
        // Port 0 lets the system pick a free one. The result is kept because both the caller and
        // the "PORT" in the locations need it.
        m_port = listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_port; }
    // In the order the requests came, so a test can compare the whole path a client took and
    // notice requests it should not have made.
    QStringList targets;

protected:
    // Records the request and then picks one of three answers: the test's locations, a route's
    // location, or a page.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        // Path and query without scheme and host, which is the form the routes and the expected
        // targets are written in.
        const QString target = request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        targets.append(target);
        // Counts just the API's address and the check of a.de. A client that followed a redirect
        // to the check of another name would get the ordinary page, and its request would show up
        // in targets.
        const bool asked = target.startsWith(u"/api/"_s) || target.startsWith(u"/cgi-bin/avelin/avelin.cgi?domain=a.de"_s);
        const QStringList locations = asked ? m_locations
            : m_routes.contains(target)     ? QStringList{m_routes.value(target)}
                                            : QStringList();
        QHttpServerResponder responder = makeResponder(request, socket);
        // The page is left empty for a check address without locations. An empty page selects
        // status 302 below, so that case becomes a redirect without a Location field.
        const QByteArray page = locations.isEmpty() && !asked ? "<html><body>Seite</body></html>" : "";
        responder.writeStatusLine(page.isEmpty() ? QHttpServerResponder::StatusCode::Found
                                                 : QHttpServerResponder::StatusCode::Ok);
        // One header line per location rather than one joined value, because repeated fields are a
        // case the tests are after.
        for (const QString& location : locations)
            responder.writeHeader(QByteArrayLiteral("Location"),
                                  QString(location).replace(u"PORT"_s, QString::number(m_port)).toUtf8());
        // Tells the client where the body ends; for the redirects that is 0 bytes.
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(page.size()));
        responder.writeBody(page);
        return true;
    }
    // Has to be implemented, but gets nothing to do: handleRequest returns true for each request.
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    QStringList m_locations;
    // From a target to the single location it leads to.
    QHash<QString, QString> m_routes;
    quint16 m_port = 0;
};

// One name for each kind of answer, with a second free one that has an umlaut and therefore an ACE
// form. The inner quotation marks are part of the argument: they keep the name with a blank from
// being read as two names.
const QStringList tableNames{u"frei.de"_s, u"vergeben.com"_s, u"\"kein name.de\""_s, u"beispiel.zz"_s,
                             u"Müller.de"_s, u"unklar.net"_s};

} // namespace

class TestAvelinCheck : public QObject
{
    Q_OBJECT

private slots:
    // The test framework pairs a data function with its test by the name ending in _data, so the
    // two must be renamed together.
    void formats_data();
    void formats();
    void verboseSaysWhy();
    void readsStandardInput();
    void delegatedNameIsAnsweredByDns();
    void refuses_data();
    void refuses();
    void interruptWritesWhatIsKnown_data();
    void interruptWritesWhatIsKnown();
    void answersAsItGoes_data();
    void answersAsItGoes();
    void dashIsStandardInput();
    void namesAsPasted_data();
    void namesAsPasted();
    void helpIsGerman_data();
    void helpIsGerman();
    void fileArgumentGetsAHint();
    void outputGoesToAFile();
    void typedNamesGetNoProgressLine();
    void dumbTerminalGetsNoEscapes_data();
    void dumbTerminalGetsNoEscapes();
    void progressMovesFromTheFirstAnswer();
    void asksSharedServer();
    void sharedServerSaysWhy();
    void unreachableServerCannotTell();
    void onlyOwnResultPagesCount_data();
    void onlyOwnResultPagesCount();
};

// The same six names in each output form. UNCLEAR stands for the fake's host and port, which are
// known only once it is listening, and the times are already 0 as withoutTimes leaves them.
void TestAvelinCheck::formats_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");

    // The second column starts two blanks after the longest name: "vergeben.com" has 12
    // characters, so the answers begin in column 14.
    QTest::newRow("text") << QStringList()
                          << u"frei.de       Ist noch verfügbar!\n"
                             "vergeben.com  Ist schon vergeben...\n"
                             "kein name.de  Ungültiger Domainname.\n"
                             "beispiel.zz   Ungültiger Domainsuffix (.zz wird nicht geprüft)\n"
                             "Müller.de     Ist noch verfügbar!\n"
                             "unklar.net    FEHLER BEI DER DOMAINPRÜFUNG\n"_s;
    // Lines end in CR LF. Fields without a value stay empty, and the status is quoted because it
    // contains a comma.
    QTest::newRow("csv") << QStringList{u"--format"_s, u"csv"_s}
                         << u"name,ace,answer,source,ms,reason,registrar,registered,expires,status\r\n"
                            "frei.de,frei.de,free,rdap,0,,,,,\r\n"
                            "vergeben.com,vergeben.com,registered,rdap,0,,Beispiel Registrar GmbH,"
                            "1997-09-15T04:00:00Z,2028-09-14T02:00:00Z,\"client transfer prohibited, active\"\r\n"
                            "kein name.de,,invalid,,0,,,,,\r\n"
                            "beispiel.zz,,unsupported,,0,Ungültiger Domainsuffix (.zz wird nicht geprüft),,,,\r\n"
                            "Müller.de,xn--mller-kva.de,free,rdap,0,,,,,\r\n"
                            "unklar.net,unklar.net,unknown,rdap,0,UNCLEAR: HTTP 500,,,,\r\n"_s;
    // One object per line, with null where a value does not exist, and the list of states as an
    // array instead of the joined text of the CSV.
    QTest::newRow("json") << QStringList{u"--format"_s, u"json"_s}
                          << uR"json({"name":"frei.de","ace":"frei.de","answer":"free","source":"rdap","ms":0,"reason":null,"details":null}
{"name":"vergeben.com","ace":"vergeben.com","answer":"registered","source":"rdap","ms":0,"reason":null,"details":{"registrar":"Beispiel Registrar GmbH","registered":"1997-09-15T04:00:00Z","expires":"2028-09-14T02:00:00Z","status":["client transfer prohibited","active"]}}
{"name":"kein name.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"beispiel.zz","ace":null,"answer":"unsupported","source":null,"ms":0,"reason":"Ungültiger Domainsuffix (.zz wird nicht geprüft)","details":null}
{"name":"Müller.de","ace":"xn--mller-kva.de","answer":"free","source":"rdap","ms":0,"reason":null,"details":null}
{"name":"unklar.net","ace":"unklar.net","answer":"unknown","source":"rdap","ms":0,"reason":"UNCLEAR: HTTP 500","details":null}
)json"_s;
    // The column keeps its width of 14 although the longest names are not printed: it is measured
    // over the names asked, not over those shown.
    QTest::newRow("only free") << QStringList{u"--only"_s, u"free"_s}
                               << u"frei.de       Ist noch verfügbar!\n"
                                  "Müller.de     Ist noch verfügbar!\n"_s;
}

// One name of each kind of answer; "cannot tell" makes the exit code 1, and says why.
void TestAvelinCheck::formats()
{
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    Registries registries;
    const Outcome outcome = run(registries.arguments() + options + tableNames);
    // The placeholder is filled in here, because the fake's port differs from run to run.
    QCOMPARE(withoutTimes(outcome.out), output.replace(u"UNCLEAR"_s, registries.unclear.base().authority()));
    // Even with an unknown name nothing is said on standard error; the reason goes there with
    // --verbose, as the next test shows.
    QCOMPARE(outcome.err, QString());
    // Holds for the row with "--only free" too: unklar.net is not printed there, but it still
    // decides the exit code.
    QCOMPARE(outcome.exitCode, 1);
}

// One line for each name without a definite answer, after the results; none for the others.
void TestAvelinCheck::verboseSaysWhy()
{
    Registries registries;
    const Outcome outcome = run(registries.arguments() + QStringList{u"--verbose"_s} + tableNames);
    // The results stay complete and free of explanations: six names, six lines.
    QCOMPARE(outcome.out.count(u'\n'), tableNames.size());
    // The whole of standard error is compared, so kein name.de and beispiel.zz must not appear:
    // invalid and unsupported are definite answers.
    QCOMPARE(outcome.err, u"avelin-check: unklar.net: keine eindeutige Auskunft. Grund: %1: HTTP 500\n"_s
                              .arg(registries.unclear.base().authority()));
    QCOMPARE(outcome.exitCode, 1);
}

// The import's field rules, wildcard entries in the window's order; no progress
// line, since standard error is no terminal here.
void TestAvelinCheck::readsStandardInput()
{
    // The input mixes CR LF and LF, blanks around a comma, quotation marks and an empty line, and
    // ends in a wildcard. The registry file answers for all suffixes, so no server is involved.
    const Outcome outcome = run({u"--registry"_s, QFINDTESTDATA("data/vergeben.txt"), u"--format"_s, u"csv"_s},
                                "frei.de\r\n  \"vergeben.de\" , \"kein name.de\"\n\nfoo.*\n");
    // Drops the header and keeps name and answer, fields 0 and 2. The CR that splitting at LF
    // leaves behind sits in the last field and does no harm.
    QStringList names;
    for (const QString& line : outcome.out.split(u'\n', Qt::SkipEmptyParts).sliced(1))
        names.append(line.section(u',', 0, 0) + u' ' + line.section(u',', 2, 2));
    // The empty line yields no name, and foo.* yields ten, one for each suffix.
    QCOMPARE(names, (QStringList{u"frei.de free"_s, u"vergeben.de registered"_s, u"kein name.de invalid"_s,
                                 u"foo.de free"_s, u"foo.com free"_s, u"foo.net free"_s, u"foo.org free"_s,
                                 u"foo.info free"_s, u"foo.biz free"_s, u"foo.ws free"_s, u"foo.us free"_s,
                                 u"foo.ag free"_s, u"foo.as free"_s}));
    QCOMPARE(outcome.err, QString());
    // An invalid name among them does not raise the exit code.
    QCOMPARE(outcome.exitCode, 0);
}

// Against a DNS server of the test's own, in which vergeben.de is delegated: its
// registry, which would call it free, is not asked about it.
void TestAvelinCheck::delegatedNameIsAnsweredByDns()
{
    // The zone holds name server records for denic.de and vergeben.de and nothing for frei.de, so
    // frei.de is left for its registry to decide.
    const UnboundServer dns("    local-zone: \"de.\" static\n"
                            "    local-data: \"denic.de. IN NS ns1.example.net.\"\n"
                            "    local-data: \"vergeben.de. IN NS ns1.example.net.\"\n");
    QVERIFY(dns.isRunning());
    Registries registries;
    // The options from the fakes already contain "--dns off"; the later --dns takes its place, as
    // the source "dns" in the expected output shows.
    const Outcome outcome = run(registries.arguments()
                                + QStringList{u"--dns"_s, dns.address().text(), u"--format"_s, u"json"_s,
                                              u"vergeben.de"_s, u"frei.de"_s});
    QCOMPARE(withoutTimes(outcome.out),
             uR"({"name":"vergeben.de","ace":"vergeben.de","answer":"registered","source":"dns","ms":0,"reason":null,"details":null}
{"name":"frei.de","ace":"frei.de","answer":"free","source":"rdap","ms":0,"reason":null,"details":null}
)"_s);
    // The .de fake would report vergeben.de as not found, so a request for it would be a wasted
    // one and might lead to a wrong "free".
    QCOMPARE(registries.free.requests(), QStringList{u"frei.de"_s});
    QCOMPARE(outcome.exitCode, 0);
}

// Each row gives a faulty call and the beginning of the message it must cause, without the
// program's name in front.
void TestAvelinCheck::refuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // An existing file, so the row that combines it with --server is refused for the combination
    // and not for a missing file.
    const QString registry = QFINDTESTDATA("data/vergeben.txt");
    QTest::newRow("unknown option") << QStringList{u"--schnell"_s, u"a.de"_s} << u"Unbekannte Option „--schnell“"_s;
    QTest::newRow("missing value") << QStringList{u"a.de"_s, u"--format"_s} << u"Fehlerhafter Aufruf"_s;
    QTest::newRow("other format") << QStringList{u"--format"_s, u"xml"_s, u"a.de"_s} << u"--format erwartet"_s;
    QTest::newRow("only registered") << QStringList{u"--only"_s, u"registered"_s, u"a.de"_s} << u"--only kennt"_s;
    // A server is given here because --jobs without one is refused with a different message, which
    // is the next row. Nothing needs to listen at the address, as the call is refused first.
    QTest::newRow("no jobs") << QStringList{u"--server"_s, u"127.0.0.1:1"_s, u"--jobs"_s, u"0"_s, u"a.de"_s}
                             << u"--jobs erwartet"_s;
    QTest::newRow("jobs without server") << QStringList{u"--jobs"_s, u"8"_s, u"a.de"_s} << u"--jobs gilt nur"_s;
    QTest::newRow("server and registry") << QStringList{u"--server"_s, u"127.0.0.1:1"_s, u"--registry"_s, registry,
                                                        u"a.de"_s}
                                         << u"--registry, --rdap und --whois gelten nicht"_s;
    QTest::newRow("server and DNS") << QStringList{u"--server"_s, u"127.0.0.1:1"_s, u"--dns"_s, u"off"_s, u"a.de"_s}
                                    << u"--dns gilt nicht zusammen mit --server"_s;
    QTest::newRow("bad DNS option") << QStringList{u"--dns"_s, u"dns.example"_s, u"a.de"_s} << u"--dns erwartet"_s;
    QTest::newRow("server with a path") << QStringList{u"--server"_s, u"127.0.0.1/x"_s, u"a.de"_s}
                                        << u"Die Adresse des Prüfdienstes „127.0.0.1/x“ ist ungültig"_s;
    QTest::newRow("bad RDAP option") << QStringList{u"--rdap"_s, u"avelinxyz=http://127.0.0.1/"_s, u"a.de"_s}
                                     << u"--rdap erwartet"_s;
    // Refused at once, as --dns refuses it, rather than failing on every lookup.
    QTest::newRow("WHOIS on port 0") << QStringList{u"--dns"_s, u"off"_s, u"--rdap"_s, u"de="_s, u"--whois"_s,
                                                    u"de=127.0.0.1:0"_s, u"beispiel.de"_s}
                                     << u"--whois erwartet"_s;
    QTest::newRow("DNS on port 0") << QStringList{u"--dns"_s, u"127.0.0.1:0"_s, u"beispiel.de"_s}
                                   << u"--dns erwartet"_s;
    // One unreadable list refuses the whole call, even though a.de beside it could be checked.
    QTest::newRow("missing file") << QStringList{u"a.de"_s, u"@/nonexistent/liste.txt"_s}
                                  << u"Die Datei „/nonexistent/liste.txt“ wurde nicht gefunden"_s;
    QTest::newRow("folder") << QStringList{u"@/tmp"_s} << u"„/tmp“ ist ein Ordner"_s;
    QTest::newRow("no file name") << QStringList{u"@"_s} << u"Nach „@“ fehlt"_s;
    // The output is tested before any check is made: standard output must stay empty, so the
    // failure does not come after the work is done.
    QTest::newRow("output in a missing folder") << QStringList{u"--output"_s, u"/nonexistent/ergebnis.csv"_s, u"a.de"_s}
                                                << u"Die Ergebnisse lassen sich nicht nach „/nonexistent/ergebnis.csv“ schreiben"_s;
    QTest::newRow("missing registry file") << QStringList{u"--registry"_s, u"/nonexistent/vergeben.txt"_s, u"a.de"_s}
                                           << u"Die Registerdatei „/nonexistent/vergeben.txt“"_s;
    // The listing would pass over anything else.
    const QString listsOnly = u"--list-suffixes nennt nur die Endungen und wie ihre Namen gefragt würden; dazu passen "
                              "--suffixes, --registry, --rdap, --whois und --dns, nicht aber: "_s;
    QTest::newRow("listing names") << QStringList{u"--list-suffixes"_s, u"a.de"_s} << listsOnly + u"Namen."_s;
    QTest::newRow("listing as json, to a file")
        << QStringList{u"--list-suffixes"_s, u"--format"_s, u"json"_s, u"--output"_s, u"liste.json"_s}
        << listsOnly + u"--format, --output."_s;
    // The short form -v is reported by its long name.
    QTest::newRow("listing a server's")
        << QStringList{u"--list-suffixes"_s, u"--server"_s, u"127.0.0.1:1"_s, u"-v"_s}
        << listsOnly + u"--server, --verbose."_s;
    // --registry itself goes with the listing, so the complaint here is about the file.
    QTest::newRow("listing a missing registry file")
        << QStringList{u"--list-suffixes"_s, u"--registry"_s, u"/nonexistent/vergeben.txt"_s}
        << u"Die Registerdatei „/nonexistent/vergeben.txt“"_s;
    // Permissions do not hold back root.
    if (geteuid() != 0)
        QTest::newRow("no permission") << QStringList{u"@/etc/shadow"_s} << u"Keine Berechtigung"_s;
}

// Bad usage and unreadable files: a German message, exit code 2, nothing checked.
void TestAvelinCheck::refuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // No fakes are set up, because a refused call must end before anything is asked.
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.exitCode, 2);
    // Compares the beginning only, so a message may go on with details; on a mismatch the whole of
    // it is printed.
    QVERIFY2(outcome.err.startsWith(u"avelin-check: "_s + error), qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
}

// The first name waits for its registry; the one behind it is known already. Ctrl-C,
// SIGTERM (a service manager, `timeout`) and SIGHUP (the terminal gone) alike: what is
// known is written, to the output file too, and nothing more is claimed.
void TestAvelinCheck::interruptWritesWhatIsKnown_data()
{
    // The column "told" holds the first words of the message: Ctrl-C is called an interruption,
    // the other signals are named.
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QString>("told");

    QTest::newRow("Ctrl-C") << SIGINT << false << u"Abgebrochen;"_s;
    QTest::newRow("Ctrl-C, to a file") << SIGINT << true << u"Abgebrochen;"_s;
    QTest::newRow("SIGTERM") << SIGTERM << false << u"Abgebrochen durch SIGTERM;"_s;
    QTest::newRow("SIGTERM, to a file") << SIGTERM << true << u"Abgebrochen durch SIGTERM;"_s;
    QTest::newRow("SIGHUP, to a file") << SIGHUP << true << u"Abgebrochen durch SIGHUP;"_s;
}

void TestAvelinCheck::interruptWritesWhatIsKnown()
{
    QFETCH(int, signal);
    QFETCH(bool, toFile);
    QFETCH(QString, told);
    Registries registries;
    // The fake takes the request and keeps it open, so warte.de has no answer when the signal
    // comes.
    registries.free.hold = true;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ergebnis.txt"_s);
    // The order matters: the invalid name needs no registry and is known at once, but it stands
    // behind the one that waits.
    QStringList arguments = registries.arguments() + QStringList{u"warte.de"_s, u"\"kein name.de\""_s};
    if (toFile)
        arguments << u"--output"_s << path;
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(AVELIN_CHECK), arguments);
    // Waits until the request has reached the fake, so the signal hits a program that is in the
    // middle of checking and not one still starting. The wait also runs the event loop the fake
    // needs to accept the connection.
    QTRY_COMPARE_WITH_TIMEOUT(registries.free.inFlight(), 1, 10000);
    // Results are printed in the order of the names, so the known one is held back behind warte.de
    // until the signal comes.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(finished.wait(10000));
    // The program has to catch the signal, write and then exit by itself; being killed by it would
    // count as a crash here.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The shell's convention for an end by signal: 130 for SIGINT, 143 for SIGTERM, 129 for
    // SIGHUP.
    QCOMPARE(process.exitCode(), 128 + signal);
    QByteArray written = process.readAllStandardOutput();
    // With --output the results belong in the file alone, so standard output must be empty before
    // the file's content takes its place in the comparison.
    if (toFile) {
        QCOMPARE(written, QByteArray());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    // warte.de is missing from the results rather than reported as unknown; the message on
    // standard error counts it instead.
    QCOMPARE(QString::fromUtf8(written), u"kein name.de  Ungültiger Domainname.\n"_s);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             u"avelin-check: %1 1 gelesene Namen blieben ohne Antwort.\n"_s.arg(told));
}

// A list of .de names at one registry, slow, strict, broken or lying, with its canary
// waiting and counting like any request there: every name gets the answer it would
// get alone, no 429, and the answers are printed as they come: the first while
// names are still to be asked, where there are some.
void TestAvelinCheck::answersAsItGoes_data()
{
    // The delay is in milliseconds. A strictInFlight of 1 makes the registry refuse a second
    // request while one is open.
    QTest::addColumn<Rdap>("behaviour");
    QTest::addColumn<Rdap>("canary");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("strictInFlight");
    QTest::addColumn<int>("names");
    QTest::addColumn<bool>("dnsLies");
    QTest::addColumn<QString>("answer");

    QTest::newRow("0.1 s") << Rdap::NotFound << Rdap::Domain << 100 << 0 << 12 << false << u"free"_s;
    QTest::newRow("registered, 0.1 s") << Rdap::Domain << Rdap::Domain << 100 << 0 << 12 << false << u"registered"_s;
    // Two names keep the row short despite the 6 s per answer; the check on early printing is left
    // out for so few.
    QTest::newRow("slow, 6 s") << Rdap::NotFound << Rdap::Domain << 6000 << 0 << 2 << false << u"free"_s;
    QTest::newRow("429 to a second in flight") << Rdap::NotFound << Rdap::Domain << 100 << 1 << 8 << false
                                               << u"free"_s;
    // Status 404 with an HTML page must not be taken for "not found", so the names are unknown and
    // not free.
    QTest::newRow("broken, HTML 404") << Rdap::HtmlNotFound << Rdap::Domain << 100 << 0 << 8 << false
                                      << u"unknown"_s;
    QTest::newRow("broken, reset") << Rdap::ResetMidBody << Rdap::Domain << 100 << 0 << 8 << false << u"unknown"_s;
    // The canary is a name the registry should know. When it gets a 404 as well, the registry's
    // 404 proves nothing, and the names become unknown.
    QTest::newRow("lying, 404 for its canary") << Rdap::NotFound << Rdap::NotFound << 100 << 0 << 8 << false
                                               << u"unknown"_s;
    // A DNS that knows no delegation at all, the registered names' and the canary's neither.
    QTest::newRow("lying DNS, registered") << Rdap::Domain << Rdap::Domain << 100 << 0 << 8 << true
                                           << u"registered"_s;
    // The missing delegation alone decides nothing: both this row and the one before it end with
    // the answer the registry gives.
    QTest::newRow("lying DNS, free") << Rdap::NotFound << Rdap::Domain << 100 << 0 << 8 << true << u"free"_s;
}

void TestAvelinCheck::answersAsItGoes()
{
    QFETCH(Rdap, behaviour);
    QFETCH(Rdap, canary);
    QFETCH(int, delay);
    QFETCH(int, strictInFlight);
    QFETCH(int, names);
    QFETCH(bool, dnsLies);
    QFETCH(QString, answer);
    // Optional, so the DNS server is started just for the rows that need it and then lives until
    // the end of the test, as long as the program may ask it.
    std::optional<UnboundServer> dns;
    if (dnsLies) {
        // A static zone without any records answers that no name under .de exists.
        dns.emplace("    local-zone: \"de.\" static\n");
        QVERIFY(dns->isRunning());
    }
    Registries registries;
    // All names in this test end in .de, so this one fake gets the row's behaviour and the others
    // stay as they are.
    FakeRdapServer& registry = registries.free;
    registry.behaviour = behaviour;
    registry.canaryBehaviour = canary;
    // The canary gets no quicker answer than other requests, so it too falls under the delay and
    // the limit on open requests.
    registry.canaryAtOnce = false;
    registry.delay = std::chrono::milliseconds(delay);
    registry.strictInFlight = strictInFlight;
    QStringList arguments = registries.arguments() + QStringList{u"--format"_s, u"csv"_s};
    // Replaces the value "off" behind --dns in the list from the fakes.
    if (dns)
        arguments[arguments.indexOf(u"--dns"_s) + 1] = dns->address().text();
    for (int i = 0; i < names; ++i)
        arguments.append(u"name%1.de"_s.arg(i));

    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    QByteArray out;
    qsizetype askedAtFirstAnswer = -1;
    // Collects the output as it arrives instead of reading it at the end, because the moment of
    // the first answer is part of the test. Connected before the start, so no output is passed
    // over.
    connect(&process, &QProcess::readyReadStandardOutput, this, [&] {
        out += process.readAllStandardOutput();
        // Two line ends mean that the header and one answer are complete. The count of requests is
        // taken once, at that moment, and the test compares it later with the number of names.
        if (askedAtFirstAnswer < 0 && out.count('\n') >= 2) // the header and one answer
            askedAtFirstAnswer = registry.requests().size();
    });
    process.start(QStringLiteral(AVELIN_CHECK), arguments);
    QVERIFY(finished.wait(60000));
    // Trimming removes the last line end, so splitting gives exactly the header and one line per
    // name. A CR remains at the end of most lines, outside the two fields used below.
    const QByteArrayList lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), names + 1);
    for (int i = 0; i < names; ++i) {
        const QByteArrayList fields = lines[i + 1].split(',');
        // Answers may arrive in any order, but the lines must follow the order of the arguments.
        QCOMPARE(fields[0], u"name%1.de"_s.arg(i).toUtf8());
        QCOMPARE(QString::fromUtf8(fields[2]), answer);
    }
    QCOMPARE(process.exitCode(), answer == u"unknown" ? 1 : 0);
    // The program has to keep to the limit by itself: a 429 that it only recovered from would
    // still fail here.
    QCOMPARE(registry.refusedRequests(), QStringList());
    // One canary request serves the whole list, however many names there are.
    QVERIFY(registry.canaryRequests().size() <= 1);
    // With 12 names, fewer than 12 may have been asked when the first answer was printed; a
    // program that held its output until the end would have asked them all.
    if (names > 2)
        QVERIFY2(askedAtFirstAnswer < names, qPrintable(QString::number(askedAtFirstAnswer)));
}

// What people paste: a fully qualified name, a web address, a web server's name, a line
// of a spreadsheet's CSV. Each row is one argument; the output as csv (name, ace, answer,
// reason), and what avelin-check says of how it read them.
void TestAvelinCheck::namesAsPasted_data()
{
    // The expected lines leave out source and time; namesAsPasted takes the same four fields from
    // the output.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("told");

    // The first field keeps the name as it was given, the second holds what was really checked.
    // Dropping the dot is not worth a message.
    QTest::newRow("trailing dot") << u"vergeben.de."_s << QStringList{u"vergeben.de.,vergeben.de,registered,"_s}
                                  << QString();
    QTest::newRow("web address") << u"https://vergeben.de/kontakt"_s
                                 << QStringList{u"https://vergeben.de/kontakt,vergeben.de,registered,"_s}
                                 << u"„https://vergeben.de/kontakt“ wird als vergeben.de geprüft.\n"_s;
    // Scheme, port, path and query are taken off and the capitals lowered, and the message says
    // which name is left.
    QTest::newRow("web address, port, query, capitals")
        << u"HTTP://Frei.de:8443/?seite=1"_s << QStringList{u"HTTP://Frei.de:8443/?seite=1,frei.de,free,"_s}
        << u"„HTTP://Frei.de:8443/?seite=1“ wird als frei.de geprüft.\n"_s;
    // The message shows the name with its umlaut, while the ACE field has the encoded form.
    QTest::newRow("web address, umlauts") << u"https://müller.de/"_s
                                          << QStringList{u"https://müller.de/,xn--mller-kva.de,registered,"_s}
                                          << u"„https://müller.de/“ wird als müller.de geprüft.\n"_s;
    // The name is not shortened silently: it stays invalid, and the reason suggests the
    // registrable one.
    QTest::newRow("a label too many") << u"www.frei.de"_s
                                      << QStringList{u"www.frei.de,,invalid,Ungültiger Domainname: meinten Sie frei.de?"_s}
                                      << QString();
    QTest::newRow("web address, a label too many")
        << u"https://www.vergeben.de/kontakt"_s
        << QStringList{u"https://www.vergeben.de/kontakt,,invalid,Ungültiger Domainname: meinten Sie vergeben.de?"_s}
        << u"„https://www.vergeben.de/kontakt“ wird als www.vergeben.de geprüft.\n"_s;
    QTest::newRow("two labels too many") << u"a.b.frei.de"_s
                                         << QStringList{u"a.b.frei.de,,invalid,Ungültiger Domainname: meinten Sie frei.de?"_s}
                                         << QString();
    // No suggestion here, because .zz is not a suffix that is checked and frei.zz would not help.
    QTest::newRow("no name under it") << u"www.frei.zz"_s << QStringList{u"www.frei.zz,,invalid,"_s} << QString();
    QTest::newRow("two dots at the end") << u"frei.de.."_s << QStringList{u"frei.de..,,invalid,"_s} << QString();
    QTest::newRow("an address without host") << u"http://"_s << QStringList{u"http://,,invalid,"_s} << QString();
    // A semicolon separates names within one argument, so this one yields three lines; "Müller"
    // has no suffix and is invalid.
    QTest::newRow("a spreadsheet's line") << u"Müller;vergeben.de;frei.de"_s
                                          << QStringList{u"Müller,,invalid,"_s, u"vergeben.de,vergeben.de,registered,"_s,
                                                         u"frei.de,frei.de,free,"_s}
                                          << QString();
    // Two blanks in a row separate just as one does and do not produce an empty name.
    QTest::newRow("blanks") << u"frei.de  vergeben.de"_s
                            << QStringList{u"frei.de,frei.de,free,"_s, u"vergeben.de,vergeben.de,registered,"_s}
                            << QString();
    // Inside quotation marks the blank belongs to the name, which makes it invalid; the semicolon
    // after the closing mark still separates.
    QTest::newRow("quotation marks keep blanks") << u"\"frei .de\";frei.de"_s
                                                 << QStringList{u"frei .de,,invalid,"_s, u"frei.de,frei.de,free,"_s}
                                                 << QString();
}

void TestAvelinCheck::namesAsPasted()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, lines);
    QFETCH(QString, told);
    const Outcome outcome = run({u"--registry"_s, QFINDTESTDATA("data/vergeben.txt"), u"--format"_s, u"csv"_s, argument});
    // name, ace, answer and reason; none of these fields holds a comma.
    QStringList read;
    // Splits at CR LF, so no CR is left in the fields, and skips the header.
    for (const QString& line : outcome.out.split(u"\r\n"_s, Qt::SkipEmptyParts).sliced(1)) {
        const QStringList fields = line.split(u',');
        // Fields 0, 1, 2 and 5. The source at 3 and the time at 4 are passed over, since the time
        // changes with each run.
        read.append(QStringList{fields[0], fields[1], fields[2], fields[5]}.join(u','));
    }
    QCOMPARE(read, lines);
    // An empty "told" must mean empty standard error, without the program's name either, so the
    // prefix is added just when there is a message.
    QCOMPARE(outcome.err, told.isEmpty() ? QString() : u"avelin-check: "_s + told);
    QCOMPARE(outcome.exitCode, 0);
}

void TestAvelinCheck::dashIsStandardInput()
{
    // Both "-" and "@-" name standard input. The first reads both names to the end, without
    // needing a final line end, and they take its place before x.de; the second finds nothing left
    // and adds nothing.
    const Outcome outcome = run({u"--registry"_s, QFINDTESTDATA("data/vergeben.txt"), u"-"_s, u"x.de"_s, u"@-"_s},
                                "vergeben.de,frei.de");
    QCOMPARE(outcome.out, u"vergeben.de  Ist schon vergeben...\n"
                          "frei.de      Ist noch verfügbar!\n"
                          "x.de         Ist noch verfügbar!\n"_s);
    QCOMPARE(outcome.exitCode, 0);
}

// Qt's own lines of the help in German too; --help-all shows Qt's options and checks nothing.
void TestAvelinCheck::helpIsGerman_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << u"--help"_s;
    QTest::newRow("--help-all") << u"--help-all"_s;
}

void TestAvelinCheck::helpIsGerman()
{
    QFETCH(QString, option);
    // A name is passed along so the test can tell that help takes precedence: the word for
    // "available" must not appear.
    const Outcome outcome = run({option, u"a.de"_s});
    QVERIFY2(outcome.out.startsWith(u"Aufruf: "_s), qPrintable(outcome.out));
    // The description of the help option comes from Qt, so it is in German only when Qt's
    // translation has been loaded as well.
    QVERIFY(outcome.out.contains(u"Zeigt Hilfe zu den Kommandozeilenoptionen an."_s));
    QVERIFY(!outcome.out.contains(u"Usage"_s));
    QVERIFY(!outcome.out.contains(u"verfügbar"_s));
    QCOMPARE(outcome.exitCode, 0);
}

void TestAvelinCheck::fileArgumentGetsAHint()
{
    const QString list = QFINDTESTDATA("data/vergeben.txt");
    // The same path is passed twice: as the value of --registry, where a file is expected, and as
    // a plain argument, where it counts as a name.
    const Outcome outcome = run({u"--registry"_s, list, list});
    QCOMPARE(outcome.err, u"avelin-check: „%1“ wird als Name geprüft; für die Namen in der Datei: @%1\n"_s.arg(list));
    // It is a hint and not an error: the path is still answered like any other name.
    QCOMPARE(outcome.exitCode, 0);
}

// Standard output stays free; the file is replaced only once it is complete.
void TestAvelinCheck::outputGoesToAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ergebnis.csv"_s);
    QFile earlier(path);
    // Puts something into the file first, so the test covers replacing an existing one; seven
    // bytes is the full length of the text.
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("vorher\n") == 7);
    // Closed before the program starts, so the old content is on disk and not still in this
    // object's buffer.
    earlier.close();
    const Outcome outcome = run({u"--registry"_s, QFINDTESTDATA("data/vergeben.txt"), u"--format"_s, u"csv"_s,
                                 u"--output"_s, path, u"vergeben.de"_s});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.out, QString());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The whole content is compared, so nothing of the old text may remain in front of or behind
    // the results.
    QCOMPARE(withoutTimes(QString::fromUtf8(written.readAll())),
             u"name,ace,answer,source,ms,reason,registrar,registered,expires,status\r\n"
               "vergeben.de,vergeben.de,registered,file,0,,,,,\r\n"_s);
    // No second file may be left in the folder, such as a temporary one used while writing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"ergebnis.csv"_s});
}

// Whoever types the names is told how to end, and no progress line runs through the typing.
void TestAvelinCheck::typedNamesGetNoProgressLine()
{
    // The name is typed at once, and \x04, which is Ctrl-D, follows after 700 ms. On an empty line
    // it ends the input. The pause gives a progress line time to show, so that its absence means
    // something.
    const QByteArray screen = onTerminal({u"--registry"_s, QFINDTESTDATA("data/vergeben.txt")}, "xterm",
                                         "frei.de\n", "\x04", false);
    QVERIFY2(screen.contains("avelin-check: Liest Namen von der Standardeingabe, bis Strg+D sie beendet."),
             screen.constData());
    QVERIFY2(screen.contains("frei.de  Ist noch verfügbar!"), screen.constData());
    // This word is part of the progress line, as the next tests expect it, and of nothing else on
    // this screen.
    QVERIFY2(!screen.contains("geprüft"), screen.constData());
}

// The progress line shows while the names are still coming.
void TestAvelinCheck::dumbTerminalGetsNoEscapes_data()
{
    QTest::addColumn<QByteArray>("term");
    QTest::addColumn<bool>("escapes");
    QTest::newRow("dumb") << QByteArray("dumb") << false;
    QTest::newRow("xterm") << QByteArray("xterm") << true;
}

void TestAvelinCheck::dumbTerminalGetsNoEscapes()
{
    QFETCH(QByteArray, term);
    QFETCH(bool, escapes);
    // Nothing is sent at first, and the name comes through the pipe after 700 ms. As the names are
    // not typed on the terminal, the progress line may show there in the meantime.
    const QByteArray screen = onTerminal({u"--registry"_s, QFINDTESTDATA("data/vergeben.txt")}, term, {},
                                         "frei.de\n", true);
    // Nothing answered of nothing read so far; the plus sign says that more names may come.
    QVERIFY2(screen.contains("0/0+ geprüft, 0 frei"), screen.constData());
    QVERIFY2(screen.contains("frei.de  Ist noch verfügbar!"), screen.constData());
    // The name and the answer are the same on both terminals; the only difference is whether
    // escape characters are among the output.
    QCOMPARE(screen.contains('\x1b'), escapes);
}

// Free names at a registry that answers in 0.1 s: the line counts answers while the
// others are still being asked.
void TestAvelinCheck::progressMovesFromTheFirstAnswer()
{
    Registries registries;
    registries.free.delay = std::chrono::milliseconds(100);
    QStringList arguments = registries.arguments();
    for (int i = 0; i < 12; ++i)
        arguments.append(u"name%1.de"_s.arg(i));
    // The names are arguments, so nothing is typed. A dumb terminal keeps the progress line free
    // of escapes, which lets the pattern below match it directly after the CR.
    const QByteArray screen = onTerminal(arguments, "dumb", {}, {}, false);
    QVERIFY2(screen.contains("name11.de  Ist noch verfügbar!"), screen.constData());
    // Matches 1 to 11 of 12, so the line at the start and the one at the end do not count. The \1
    // demands the same number of free names, as in "3/12 geprüft, 3 frei", since each name here is
    // free.
    QVERIFY2(QRegularExpression(uR"(\r([1-9]|1[01])/12 geprüft, \1 frei)"_s).match(QString::fromUtf8(screen)).hasMatch(),
             screen.constData());
}

void TestAvelinCheck::asksSharedServer()
{
    // The service runs on this thread with a registry file and needs no servers behind it; the
    // event loop inside run() lets it answer.
    CheckServer server(RegistryConfig{QFINDTESTDATA("data/vergeben.txt"), {}, {}, {}});
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Two jobs may overtake each other, yet the lines must come in the order of the arguments.
    const Outcome outcome = run({u"--server"_s, u"127.0.0.1:%1"_s.arg(server.serverPort()), u"--jobs"_s, u"2"_s,
                                 u"--format"_s, u"json"_s, u"Müller.de"_s, u"frei.de"_s, u"\"kein name.de\""_s,
                                 u"https://vergeben.de/kontakt"_s, u"www.frei.de"_s});
    // The source "file" is what the service reports of itself: the program passes on where the
    // answer came from instead of naming the service.
    QCOMPARE(withoutTimes(outcome.out),
             uR"({"name":"Müller.de","ace":"xn--mller-kva.de","answer":"registered","source":"file","ms":0,"reason":null,"details":null}
{"name":"frei.de","ace":"frei.de","answer":"free","source":"file","ms":0,"reason":null,"details":null}
{"name":"kein name.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":null,"details":null}
{"name":"https://vergeben.de/kontakt","ace":"vergeben.de","answer":"registered","source":"file","ms":0,"reason":null,"details":null}
{"name":"www.frei.de","ace":null,"answer":"invalid","source":null,"ms":0,"reason":"Ungültiger Domainname: meinten Sie frei.de?","details":null}
)"_s);
    QCOMPARE(outcome.exitCode, 0);
}

// Through the service's JSON API, its reasons, umlauts and all, and what its registries
// said of a registration come across as it has them.
void TestAvelinCheck::sharedServerSaysWhy()
{
    Registries registries;
    RegistryConfig config;
    // The two overrides are added after this call: .net and .com then lead to the fakes, while
    // .org stays without a server, which gives the reason expected for nirgends.org.
    askNoRegistry(config);
    config.rdapOverrides.insert(u"net"_s, registries.unclear.base());
    config.rdapOverrides.insert(u"com"_s, registries.registered.base());
    CheckServer server(config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const Outcome outcome = run({u"--server"_s, u"127.0.0.1:%1"_s.arg(server.serverPort()), u"--format"_s,
                                 u"csv"_s, u"unklar.net"_s, u"nirgends.org"_s, u"vergeben.com"_s});
    // The lines have the same fields as when the program asks the registries itself, including the
    // registrar, the dates and the quoted states.
    QCOMPARE(withoutTimes(outcome.out),
             u"name,ace,answer,source,ms,reason,registrar,registered,expires,status\r\n"
             "unklar.net,unklar.net,unknown,rdap,0,%1: HTTP 500,,,,\r\n"
             "nirgends.org,nirgends.org,unknown,,0,für .org ist kein Server eingerichtet,,,,\r\n"
             "vergeben.com,vergeben.com,registered,rdap,0,,Beispiel Registrar GmbH,1997-09-15T04:00:00Z,"
             "2028-09-14T02:00:00Z,\"client transfer prohibited, active\"\r\n"_s
                 .arg(registries.unclear.base().authority()));
    QCOMPARE(outcome.exitCode, 1);
}

void TestAvelinCheck::unreachableServerCannotTell()
{
    // Lets the system choose a port, notes it and closes the server at the end of the block. The
    // program then finds an address on which nothing listens.
    quint16 port = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    const Outcome outcome = run({u"--server"_s, u"127.0.0.1:%1"_s.arg(port), u"a.de"_s, u"b.de"_s});
    // Each name still gets its own result line, although the service gave none of the answers.
    QCOMPARE(outcome.out, u"a.de  FEHLER BEI DER DOMAINPRÜFUNG\nb.de  FEHLER BEI DER DOMAINPRÜFUNG\n"_s);
    QVERIFY2(outcome.err.startsWith(u"avelin-check: Der Prüfdienst „127.0.0.1:%1“ antwortet nicht"_s.arg(port)),
             qPrintable(outcome.err));
    // Two names fail for the same reason, but the message appears once.
    QCOMPARE(outcome.err.count(u'\n'), 1);
    QCOMPARE(outcome.exitCode, 1);
}

// "a.de" against a server that redirects as the row says; the names that are none to
// ask about are answered without it. "also" are the further targets it was asked, "told"
// what stderr says of it ("PORT" its port), empty for nothing.
void TestAvelinCheck::onlyOwnResultPagesCount_data()
{
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<QStringList>("routes");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("also");
    QTest::addColumn<QString>("told");

    const QString notAnAnswer = u"antwortet, aber nicht mit einem Ergebnis: "_s;
    // Builds the message for a page on the right server that is not a result page. The location is
    // inserted in a single step, so percent signs in it, as in the login address, are not taken
    // for placeholders.
    const auto notOurPage = [&](const QString& location) {
        return notAnAnswer + u"Er leitet auf „%1“ weiter statt auf eine seiner Ergebnisseiten /avelin/SEITE.htm."_s
                                 .arg(location);
    };
    // For a redirect to another scheme, host or port; the message differs from the one for a wrong
    // page on the same server.
    const auto offItsServer = [&](const QString& location) {
        return notAnAnswer + u"Er leitet auf „%1“ weiter, weg von seinem Server."_s.arg(location);
    };
    const QString twoTargets = notAnAnswer + u"Die Weiterleitung nennt mehr als ein Ziel"_s;
    const QString anotherName
        = notAnAnswer + u"Er leitet auf „/cgi-bin/avelin/avelin.cgi?domain=echt.de“ weiter, zur Prüfung eines anderen Namens."_s;

    // The result page is itself requested before its name counts as the answer, so it appears
    // among the further targets.
    QTest::newRow("our page") << QStringList{u"/avelin/free.htm"_s} << QStringList() << u"free"_s
                              << QStringList{u"/avelin/free.htm"_s} << QString();
    QTest::newRow("our page, whole address")
        << QStringList{u"http://127.0.0.1:PORT/avelin/registered.htm"_s} << QStringList() << u"registered"_s
        << QStringList{u"/avelin/registered.htm"_s} << QString();
    // A result page as well, so there is nothing to say on standard error; the answer "unknown"
    // still makes the exit code 1.
    QTest::newRow("our page for cannot tell") << QStringList{u"/avelin/unbekannt.htm"_s} << QStringList()
                                              << u"unknown"_s << QStringList{u"/avelin/unbekannt.htm"_s} << QString();
    QTest::newRow("through its own pages")
        << QStringList{u"/umweg/1"_s} << QStringList{u"/umweg/1 -> /umweg/2"_s, u"/umweg/2 -> /avelin/free.htm"_s}
        << u"free"_s << QStringList{u"/umweg/1"_s, u"/umweg/2"_s, u"/avelin/free.htm"_s} << QString();
    // The end of the chain decides, not the first result page on the way.
    QTest::newRow("our page that leads on to another")
        << QStringList{u"/avelin/free.htm"_s} << QStringList{u"/avelin/free.htm -> /avelin/registered.htm"_s}
        << u"registered"_s << QStringList{u"/avelin/free.htm"_s, u"/avelin/registered.htm"_s} << QString();
    // Not followed, so no further target is expected: its result would belong to echt.de and not
    // to a.de.
    QTest::newRow("its check of another name")
        << QStringList{u"/cgi-bin/avelin/avelin.cgi?domain=echt.de"_s} << QStringList() << u"unknown"_s
        << QStringList() << anotherName;
    // The same is refused when it comes from a page along the way, so each step of the chain has
    // to be checked, not just the first.
    QTest::newRow("its check of another name, by another page")
        << QStringList{u"/umweg/echt"_s} << QStringList{u"/umweg/echt -> /cgi-bin/avelin/avelin.cgi?domain=echt.de"_s}
        << u"unknown"_s << QStringList{u"/umweg/echt"_s} << anotherName;
    // The loop is requested as often as the longest chain allows and then given up. The message
    // spells out 20, so changing the constant means changing this text too.
    QTest::newRow("a loop on its server")
        << QStringList{u"/schleife"_s} << QStringList{u"/schleife -> /schleife"_s} << u"unknown"_s
        << QStringList(CheckAddress::longestRedirectChain, u"/schleife"_s)
        << notAnAnswer + u"Nach 20 Weiterleitungen keine Ergebnisseite, zuletzt „/schleife“."_s;
    QTest::newRow("another site's page")
        << QStringList{u"https://www.example.org/carefree.html"_s} << QStringList() << u"unknown"_s << QStringList()
        << offItsServer(u"https://www.example.org/carefree.html"_s);
    // Host, port and scheme are changed one at a time in this row and the next two, with the path
    // of a real result page. None of them may be followed.
    QTest::newRow("another site, our path")
        << QStringList{u"http://127.0.0.2:PORT/avelin/free.htm"_s} << QStringList() << u"unknown"_s << QStringList()
        << offItsServer(u"http://127.0.0.2:PORT/avelin/free.htm"_s);
    QTest::newRow("another port, our path")
        << QStringList{u"http://127.0.0.1:1/avelin/free.htm"_s} << QStringList() << u"unknown"_s << QStringList()
        << offItsServer(u"http://127.0.0.1:1/avelin/free.htm"_s);
    QTest::newRow("another scheme, our path")
        << QStringList{u"https://127.0.0.1:PORT/avelin/free.htm"_s} << QStringList() << u"unknown"_s
        << QStringList() << offItsServer(u"https://127.0.0.1:PORT/avelin/free.htm"_s);
    // The address ends in free.htm and contains the check address in encoded form, so a search for
    // either within the text would be misled.
    const QString login = u"/login?next=/cgi-bin/avelin/avelin.cgi%3Fdomain%3Da.de%26page%3Dfree.htm"_s;
    QTest::newRow("login echoing the request")
        << QStringList{login} << QStringList() << u"unknown"_s << QStringList{login} << notOurPage(login);
    QTest::newRow("our path below another") << QStringList{u"/x/avelin/free.htm"_s} << QStringList() << u"unknown"_s
                                            << QStringList{u"/x/avelin/free.htm"_s}
                                            << notOurPage(u"/x/avelin/free.htm"_s);
    QTest::newRow("our path with a query")
        << QStringList{u"/avelin/free.htm?page=free.htm"_s} << QStringList() << u"unknown"_s
        << QStringList{u"/avelin/free.htm?page=free.htm"_s} << notOurPage(u"/avelin/free.htm?page=free.htm"_s);
    // A fragment is not sent to a server, so the request shows the plain path, but the message
    // quotes the location in full and the answer does not count.
    QTest::newRow("our path with a fragment")
        << QStringList{u"/avelin/free.htm#free.htm"_s} << QStringList() << u"unknown"_s
        << QStringList{u"/avelin/free.htm"_s} << notOurPage(u"/avelin/free.htm#free.htm"_s);
    // The name ends in "free.htm", so comparing just the end of the path would take it for the
    // page of a free name.
    QTest::newRow("a longer page name") << QStringList{u"/avelin/carefree.htm"_s} << QStringList() << u"unknown"_s
                                        << QStringList{u"/avelin/carefree.htm"_s}
                                        << notOurPage(u"/avelin/carefree.htm"_s);
    // An empty list makes the server send status 302 without a Location field.
    QTest::newRow("no Location") << QStringList() << QStringList() << u"unknown"_s << QStringList()
                                 << notAnAnswer + u"Antwort 302 ohne Ziel (Location)"_s;
    // Two fields: a client that believed the last, or the first, would answer.
    QTest::newRow("two Location fields, registered first")
        << QStringList{u"/avelin/registered.htm"_s, u"/avelin/free.htm"_s} << QStringList() << u"unknown"_s
        << QStringList() << twoTargets;
    QTest::newRow("two Location fields, free first")
        << QStringList{u"/avelin/free.htm"_s, u"/avelin/registered.htm"_s} << QStringList() << u"unknown"_s
        << QStringList() << twoTargets;
    // Even two equal values are refused: the number of fields decides, not whether they contradict
    // each other.
    QTest::newRow("the same Location twice")
        << QStringList{u"/avelin/free.htm"_s, u"/avelin/free.htm"_s} << QStringList() << u"unknown"_s
        << QStringList() << twoTargets;
    // One field with a comma in it is a single address: it is requested as it stands and turns out
    // not to be a result page.
    QTest::newRow("two markers in one field")
        << QStringList{u"/avelin/registered.htm, /avelin/free.htm"_s} << QStringList() << u"unknown"_s
        << QStringList{u"/avelin/registered.htm, /avelin/free.htm"_s}
        << notOurPage(u"/avelin/registered.htm, /avelin/free.htm"_s);
}

void TestAvelinCheck::onlyOwnResultPagesCount()
{
    QFETCH(QStringList, locations);
    QFETCH(QStringList, routes);
    QFETCH(QString, answer);
    QFETCH(QStringList, also);
    QFETCH(QString, told);
    RedirectingServer server(locations, routes);
    // The second and third name are invalid and unsupported; the target list below shows that the
    // server was not asked about them.
    const Outcome outcome = run({u"--server"_s, u"127.0.0.1:%1"_s.arg(server.port()), u"--format"_s, u"json"_s,
                                 u"a.de"_s, u"\"kein name.de\""_s, u"beispiel.zz"_s});
    // Each output line is a JSON object of its own, so the lines are parsed one by one and reduced
    // to the answer.
    QStringList answers;
    for (const QString& line : outcome.out.split(u'\n', Qt::SkipEmptyParts))
        answers.append(QJsonDocument::fromJson(line.toUtf8()).object().value(u"answer"_s).toString());
    QCOMPARE(answers, (QStringList{answer, u"invalid"_s, u"unsupported"_s}));
    // A redirect from the API's address is no API: the check address is asked instead.
    QCOMPARE(server.targets,
             QStringList({u"/api/v1/domains/a.de"_s, u"/cgi-bin/avelin/avelin.cgi?domain=a.de"_s}) + also);
    // The invalid and the unsupported name do not count here, so the code depends on a.de alone.
    QCOMPARE(outcome.exitCode, answer == u"unknown"_s ? 1 : 0);
    // Without an expected message, standard error must be empty; the checks on its wording below
    // do not apply.
    if (told.isEmpty()) {
        QCOMPARE(outcome.err, QString());
        return;
    }
    // The port is put into the expected text as well, because some messages quote a location in
    // which the server replaced "PORT" too.
    const QString expected = u"avelin-check: Der Prüfdienst „127.0.0.1:%1“ "_s.arg(server.port())
        + QString(told).replace(u"PORT"_s, QString::number(server.port()));
    // Some rows give just the beginning of the message, so the rest is left open.
    QVERIFY2(outcome.err.startsWith(expected), qPrintable(outcome.err));
    // However long the chain of redirects was, it is explained in one line.
    QCOMPARE(outcome.err.count(u'\n'), 1);
}

// Nothing here needs a window, so this main creates a QCoreApplication, whose event loop is enough
// for the fakes and the processes.
QTEST_GUILESS_MAIN(TestAvelinCheck)
#include "tst_avelincheck.moc"
