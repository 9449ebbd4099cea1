#include "core/ExitCode.h"
#include "service/lookup/RegistryTable.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/ServiceClient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The program itself, started the way a user starts it.
class TestAvelinServer : public QObject
{
    Q_OBJECT

private slots:
    void refusesBadArguments_data();
    void refusesBadArguments();
    void printsVersion();
    void servesChecks();
    void probeShowsCanaries_data();
    void probeShowsCanaries();
    void probeSaysWhy();
    void journalSaysWhyOncePerHost();
};

void TestAvelinServer::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("listen, no port") << QStringList{u"--listen"_s, u"127.0.0.1"_s} << "--listen erwartet";
    QTest::newRow("listen, host name") << QStringList{u"--listen"_s, u"localhost:8080"_s} << "--listen erwartet";
    QTest::newRow("listen, port too big") << QStringList{u"--listen"_s, u"127.0.0.1:70000"_s} << "--listen erwartet";
    QTest::newRow("RDAP, other suffix") << QStringList{u"--rdap"_s, u"xyz=https://a.example/"_s} << "--rdap erwartet";
    QTest::newRow("missing registry file") << QStringList{u"--registry"_s, u"/nonexistent/vergeben.txt"_s,
                                                          u"--listen"_s, u"127.0.0.1:0"_s}
                                           << "Die Registerdatei „/nonexistent/vergeben.txt“ kann nicht";
    QTest::newRow("access log in a missing folder")
        << QStringList{u"--access-log"_s, u"/nonexistent/anfragen.log"_s, u"--listen"_s, u"127.0.0.1:0"_s}
        << "Das Anfrageprotokoll „/nonexistent/anfragen.log“ kann nicht geöffnet werden";
    QTest::newRow("shared state, host name") << QStringList{u"--shared-state"_s, u"redis://localhost:6379"_s}
                                             << "--shared-state erwartet";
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
    server.start(QStringLiteral(AVELIN_SERVER), arguments);
    QVERIFY(server.waitForFinished());
    QCOMPARE(server.exitCode(), ExitCode::badStart);
    const QString stderrText = QString::fromUtf8(server.readAllStandardError());
    QVERIFY2(stderrText.startsWith(QStringLiteral("avelin-server: ") + error), qPrintable(stderrText));
}

void TestAvelinServer::printsVersion()
{
    QProcess server;
    server.start(QStringLiteral(AVELIN_SERVER), {QStringLiteral("--version")});
    QVERIFY(server.waitForFinished());
    QCOMPARE(server.exitCode(), 0);
    QCOMPARE(server.readAllStandardOutput(), QByteArray("avelin-server " AVELIN_VERSION "\n"));
}

void TestAvelinServer::servesChecks()
{
    QProcess server;
    server.start(QStringLiteral(AVELIN_SERVER),
                 {QStringLiteral("--registry"), QFINDTESTDATA("data/registered.txt"),
                  QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QVERIFY(server.waitForReadyRead());
    const QString banner = QString::fromUtf8(server.readLine());
    const QRegularExpressionMatch port
        = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/cgi-bin/avelin/avelin\\.cgi\\?domain=$"))
              .match(banner.trimmed());
    QVERIFY2(port.hasMatch(), qPrintable(banner));
    ServiceClient client(quint16(port.captured(1).toUInt()));
    QCOMPARE(client.pageFor(QStringLiteral("vergeben.de")), QStringLiteral("registered.htm"));
    QCOMPARE(client.pageFor(QStringLiteral("frei.de")), QStringLiteral("free.htm"));
    server.terminate();
    QVERIFY(server.waitForFinished());
}

void TestAvelinServer::probeShowsCanaries_data()
{
    QTest::addColumn<FakeRdapServer::Behaviour>("canary");
    QTest::addColumn<QString>("notFoundCounts");
    QTest::addColumn<int>("exitCode");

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
    QStringList arguments{u"--probe"_s};
    for (const RegistryEntry& entry : RegistryTable::entries()) {
        arguments << u"--rdap"_s << QString(entry.suffix) + u'=' + rdap.base().toString();
        if (entry.whois)
            arguments << u"--whois"_s << QString(entry.suffix) + u'=';
    }
    QProcess probe;
    probe.start(QStringLiteral(AVELIN_SERVER), arguments);
    // The fake answers from this thread's event loop, so no blocking wait here.
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 60000);
    QCOMPARE(probe.exitCode(), exitCode);
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + RegistryTable::entries().size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const RegistryEntry& entry = RegistryTable::entries()[i - 1];
        const QStringList cells = lines[i].split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(cells.size() > 3 && cells[0] == entry.suffix && cells[1] == u"RDAP"
                     && cells[3] == entry.canary, qPrintable(lines[i]));
        QVERIFY2(cells.contains(notFoundCounts), qPrintable(lines[i]));
    }
}

// Every registry's RDAP server is the fake, answering 500, and no WHOIS server is asked.
void TestAvelinServer::probeSaysWhy()
{
    FakeRdapServer rdap;
    rdap.behaviour = FakeRdapServer::Behaviour::ServerError;
    rdap.canaryBehaviour = FakeRdapServer::Behaviour::ServerError;
    QStringList arguments{u"--probe"_s};
    for (const RegistryEntry& entry : RegistryTable::entries()) {
        arguments << u"--rdap"_s << QString(entry.suffix) + u'=' + rdap.base().toString();
        if (entry.whois)
            arguments << u"--whois"_s << QString(entry.suffix) + u'=';
    }
    QProcess probe;
    probe.start(QStringLiteral(AVELIN_SERVER), arguments);
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 60000);
    QCOMPARE(probe.exitCode(), ExitCode::probeFailed);
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 2 * RegistryTable::entries().size());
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
    QStringList arguments{u"--listen"_s, u"127.0.0.1:0"_s};
    for (const RegistryEntry& entry : RegistryTable::entries()) {
        const QString server = entry.suffix == u"de" ? rdap.base().toString() : QString();
        arguments << u"--rdap"_s << QString(entry.suffix) + u'=' + server;
        if (entry.whois)
            arguments << u"--whois"_s << QString(entry.suffix) + u'=';
    }
    QProcess server;
    server.start(QStringLiteral(AVELIN_SERVER), arguments);
    QVERIFY(server.waitForReadyRead());
    const QRegularExpressionMatch port
        = QRegularExpression(QStringLiteral(":(\\d+)/cgi-bin/")).match(QString::fromUtf8(server.readLine()));
    QVERIFY(port.hasMatch());
    ServiceClient client(quint16(port.captured(1).toUInt()));
    for (const QString& name : {u"eins.de"_s, u"zwei.de"_s, u"drei.de"_s})
        QCOMPARE(client.pageFor(name), u"unbekannt.htm"_s);
    server.terminate();
    QVERIFY(server.waitForFinished());
    QCOMPARE(QString::fromUtf8(server.readAllStandardError()),
             u"avelin.lookup: %1: HTTP 500\n"_s.arg(rdap.base().authority()));
}

QTEST_GUILESS_MAIN(TestAvelinServer)
#include "tst_avelinserver.moc"
