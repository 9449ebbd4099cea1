#include "service/CheckServer.h"
#include "service/lookup/RegistryTable.h"
#include "tests/net/UnboundServer.h"
#include "tests/service/FakeRdapServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Rdap = FakeRdapServer::Behaviour;

namespace {

// Fake registries for three suffixes, and no server at all for the others:
// nothing here reaches a real registry.
struct Registries
{
    Registries()
    {
        free.behaviour = Rdap::NotFound;
        registered.behaviour = Rdap::Domain;
        unclear.behaviour = Rdap::ServerError;
    }

    QStringList arguments() const
    {
        const QHash<QString, QString> fakes{{u"de"_s, free.base().toString()},
                                            {u"com"_s, registered.base().toString()},
                                            {u"net"_s, unclear.base().toString()}};
        QStringList arguments{u"--dns"_s, u"off"_s};
        for (const RegistryEntry& entry : RegistryTable::entries()) {
            const QString suffix(entry.suffix);
            arguments << u"--rdap"_s << suffix + u'=' + fakes.value(suffix);
            if (entry.whois)
                arguments << u"--whois"_s << suffix + u'=';
        }
        return arguments;
    }

    FakeRdapServer free;
    FakeRdapServer registered;
    FakeRdapServer unclear;
};

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The program as a user starts it; the fakes answer on this thread meanwhile.
Outcome run(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(AVELIN_CHECK), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!finished.wait(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// How long a check took differs from run to run.
QString withoutTimes(QString output)
{
    return output.replace(QRegularExpression(uR"("ms":\d+)"_s), uR"("ms":0)"_s)
        .replace(QRegularExpression(uR"(,\d+$)"_s, QRegularExpression::MultilineOption), u",0"_s);
}

const QStringList tableNames{u"frei.de"_s, u"vergeben.com"_s, u"kein name.de"_s, u"beispiel.xyz"_s,
                             u"Müller.de"_s, u"unklar.net"_s};

} // namespace

class TestAvelinCheck : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void readsStandardInput();
    void delegatedNameIsAnsweredByDns();
    void refuses_data();
    void refuses();
    void interruptWritesWhatIsKnown();
    void asksSharedServer();
    void unreachableServerCannotTell();
};

void TestAvelinCheck::formats_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");

    QTest::newRow("text") << QStringList()
                          << u"frei.de       Ist noch verfügbar!\n"
                             "vergeben.com  Ist schon vergeben...\n"
                             "kein name.de  Ungültiger Domainname.\n"
                             "beispiel.xyz  Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)\n"
                             "Müller.de     Ist noch verfügbar!\n"
                             "unklar.net    FEHLER BEI DER DOMAINPRÜFUNG\n"_s;
    QTest::newRow("csv") << QStringList{u"--format"_s, u"csv"_s}
                         << u"name,ace,answer,source,ms\n"
                            "frei.de,frei.de,free,rdap,0\n"
                            "vergeben.com,vergeben.com,registered,rdap,0\n"
                            "kein name.de,,invalid,,0\n"
                            "beispiel.xyz,,unsupported,,0\n"
                            "Müller.de,xn--mller-kva.de,free,rdap,0\n"
                            "unklar.net,unklar.net,unknown,rdap,0\n"_s;
    QTest::newRow("json") << QStringList{u"--format"_s, u"json"_s}
                          << uR"({"ace":"frei.de","answer":"free","ms":0,"name":"frei.de","source":"rdap"}
{"ace":"vergeben.com","answer":"registered","ms":0,"name":"vergeben.com","source":"rdap"}
{"ace":null,"answer":"invalid","ms":0,"name":"kein name.de","source":null}
{"ace":null,"answer":"unsupported","ms":0,"name":"beispiel.xyz","source":null}
{"ace":"xn--mller-kva.de","answer":"free","ms":0,"name":"Müller.de","source":"rdap"}
{"ace":"unklar.net","answer":"unknown","ms":0,"name":"unklar.net","source":"rdap"}
)"_s;
    QTest::newRow("only free") << QStringList{u"--only"_s, u"free"_s}
                               << u"frei.de       Ist noch verfügbar!\n"
                                  "Müller.de     Ist noch verfügbar!\n"_s;
}

// One name of each kind of answer; "cannot tell" makes the exit code 1.
void TestAvelinCheck::formats()
{
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    Registries registries;
    const Outcome outcome = run(registries.arguments() + options + tableNames);
    QCOMPARE(withoutTimes(outcome.out), output);
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.exitCode, 1);
}

// The import's field rules, wildcard entries in the window's order; no progress
// line, since standard error is no terminal here.
void TestAvelinCheck::readsStandardInput()
{
    const Outcome outcome = run({u"--registry"_s, QFINDTESTDATA("data/vergeben.txt"), u"--format"_s, u"csv"_s},
                                "frei.de\r\n  \"vergeben.de\" , kein name.de\n\nfoo.*\n");
    QStringList names;
    for (const QString& line : outcome.out.split(u'\n', Qt::SkipEmptyParts).sliced(1))
        names.append(line.section(u',', 0, 0) + u' ' + line.section(u',', 2, 2));
    QCOMPARE(names, (QStringList{u"frei.de free"_s, u"vergeben.de registered"_s, u"kein name.de invalid"_s,
                                 u"foo.de free"_s, u"foo.com free"_s, u"foo.net free"_s, u"foo.org free"_s,
                                 u"foo.info free"_s, u"foo.biz free"_s, u"foo.ws free"_s, u"foo.us free"_s,
                                 u"foo.ag free"_s, u"foo.as free"_s}));
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.exitCode, 0);
}

// Against a DNS server of the test's own, in which vergeben.de is delegated: its
// registry, which would call it free, is not asked about it.
void TestAvelinCheck::delegatedNameIsAnsweredByDns()
{
    const UnboundServer dns("    local-zone: \"de.\" static\n"
                            "    local-data: \"denic.de. IN NS ns1.example.net.\"\n"
                            "    local-data: \"vergeben.de. IN NS ns1.example.net.\"\n");
    QVERIFY(dns.isRunning());
    Registries registries;
    const Outcome outcome = run(registries.arguments()
                                + QStringList{u"--dns"_s, dns.address().text(), u"--format"_s, u"json"_s,
                                              u"vergeben.de"_s, u"frei.de"_s});
    QCOMPARE(withoutTimes(outcome.out),
             uR"({"ace":"vergeben.de","answer":"registered","ms":0,"name":"vergeben.de","source":"dns"}
{"ace":"frei.de","answer":"free","ms":0,"name":"frei.de","source":"rdap"}
)"_s);
    QCOMPARE(registries.free.requests(), QStringList{u"frei.de"_s});
    QCOMPARE(outcome.exitCode, 0);
}

void TestAvelinCheck::refuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    const QString registry = QFINDTESTDATA("data/vergeben.txt");
    QTest::newRow("unknown option") << QStringList{u"--schnell"_s, u"a.de"_s} << u"Unbekannte Option „--schnell“"_s;
    QTest::newRow("missing value") << QStringList{u"a.de"_s, u"--format"_s} << u"Fehlerhafter Aufruf"_s;
    QTest::newRow("other format") << QStringList{u"--format"_s, u"xml"_s, u"a.de"_s} << u"--format erwartet"_s;
    QTest::newRow("only registered") << QStringList{u"--only"_s, u"registered"_s, u"a.de"_s} << u"--only kennt"_s;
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
    QTest::newRow("bad RDAP option") << QStringList{u"--rdap"_s, u"xyz=http://127.0.0.1/"_s, u"a.de"_s}
                                     << u"--rdap erwartet"_s;
    QTest::newRow("missing file") << QStringList{u"a.de"_s, u"@/nonexistent/liste.txt"_s}
                                  << u"Die Datei „/nonexistent/liste.txt“ wurde nicht gefunden"_s;
    QTest::newRow("folder") << QStringList{u"@/tmp"_s} << u"„/tmp“ ist ein Ordner"_s;
    QTest::newRow("no file name") << QStringList{u"@"_s} << u"Nach „@“ fehlt"_s;
    QTest::newRow("missing registry file") << QStringList{u"--registry"_s, u"/nonexistent/vergeben.txt"_s, u"a.de"_s}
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
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.startsWith(u"avelin-check: "_s + error), qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
}

// The first name waits for its registry; the one behind it is known already.
void TestAvelinCheck::interruptWritesWhatIsKnown()
{
    Registries registries;
    registries.free.hold = true;
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(AVELIN_CHECK), registries.arguments() + QStringList{u"warte.de"_s, u"kein name.de"_s});
    QTRY_COMPARE_WITH_TIMEOUT(registries.free.inFlight(), 1, 10000);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(finished.wait(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), u"kein name.de  Ungültiger Domainname.\n"_s);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             u"avelin-check: Abgebrochen; 1 gelesene Namen blieben ohne Antwort.\n"_s);
}

void TestAvelinCheck::asksSharedServer()
{
    CheckServer server(ServiceConfig{QFINDTESTDATA("data/vergeben.txt"), {}, {}, {}});
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const Outcome outcome = run({u"--server"_s, u"127.0.0.1:%1"_s.arg(server.serverPort()), u"--jobs"_s, u"2"_s,
                                 u"--format"_s, u"json"_s, u"Müller.de"_s, u"frei.de"_s, u"kein name.de"_s});
    QCOMPARE(withoutTimes(outcome.out),
             uR"({"ace":"xn--mller-kva.de","answer":"registered","ms":0,"name":"Müller.de","source":"file"}
{"ace":"frei.de","answer":"free","ms":0,"name":"frei.de","source":"file"}
{"ace":null,"answer":"invalid","ms":0,"name":"kein name.de","source":null}
)"_s);
    QCOMPARE(outcome.exitCode, 0);
}

void TestAvelinCheck::unreachableServerCannotTell()
{
    quint16 port = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    const Outcome outcome = run({u"--server"_s, u"127.0.0.1:%1"_s.arg(port), u"a.de"_s, u"b.de"_s});
    QCOMPARE(outcome.out, u"a.de  FEHLER BEI DER DOMAINPRÜFUNG\nb.de  FEHLER BEI DER DOMAINPRÜFUNG\n"_s);
    QVERIFY2(outcome.err.startsWith(u"avelin-check: Der Prüfdienst „127.0.0.1:%1“ antwortet nicht"_s.arg(port)),
             qPrintable(outcome.err));
    QCOMPARE(outcome.err.count(u'\n'), 1);
    QCOMPARE(outcome.exitCode, 1);
}

QTEST_GUILESS_MAIN(TestAvelinCheck)
#include "tst_avelincheck.moc"
