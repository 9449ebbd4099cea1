#include "core/ExitCode.h"
#include "service/lookup/RegistryTable.h"
#include "tests/net/UnboundServer.h"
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
    void probeShowsDnsEvidence_data();
    void probeShowsDnsEvidence();

private:
    void runDnsProbe();

    QString m_dnsProbeOutput;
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

    QTest::newRow("canary known") << FakeRdapServer::Behaviour::Domain << "ja";
    QTest::newRow("canary free") << FakeRdapServer::Behaviour::NotFound << "nein";
}

// Every registry's RDAP server is the fake, and no WHOIS server is asked.
void TestAvelinServer::probeShowsCanaries()
{
    QFETCH(FakeRdapServer::Behaviour, canary);
    QFETCH(QString, notFoundCounts);
    FakeRdapServer rdap;
    rdap.canaryBehaviour = canary;
    QStringList arguments{u"--probe"_s, u"--dns"_s, u"off"_s};
    for (const RegistryEntry& entry : RegistryTable::entries()) {
        arguments << u"--rdap"_s << QString(entry.suffix) + u'=' + rdap.base().toString();
        if (entry.whois)
            arguments << u"--whois"_s << QString(entry.suffix) + u'=';
    }
    QProcess probe;
    probe.start(QStringLiteral(AVELIN_SERVER), arguments);
    // The fake answers from this thread's event loop, so no blocking wait here.
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 60000);
    QCOMPARE(probe.exitCode(), 0);
    const QStringList tables = QString::fromUtf8(probe.readAllStandardOutput()).split(u"\n\n"_s);
    QCOMPARE(tables.size(), 2);
    const QStringList lines = tables[0].split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + RegistryTable::entries().size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const RegistryEntry& entry = RegistryTable::entries()[i - 1];
        const QStringList cells = lines[i].split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(cells.size() > 3 && cells[0] == entry.suffix && cells[1] == u"RDAP"
                     && cells[3] == entry.canary, qPrintable(lines[i]));
        QVERIFY2(cells.contains(notFoundCounts), qPrintable(lines[i]));
    }
    for (const QString& line : tables[1].split(u'\n', Qt::SkipEmptyParts).sliced(1))
        QVERIFY2(line.contains(u" DNS "_s) && line.contains(u" nein "_s) && line.endsWith(u"DNS aus (--dns off)"_s),
                 qPrintable(line));
}

// The probe's output against a DNS server of the test's own, once for all rows.
void TestAvelinServer::runDnsProbe()
{
    UnboundServer dns("    local-zone: \"de.\" static\n"
                      "    local-data: \"denic.de. IN NS ns1.example.net.\"\n"
                      "    local-zone: \"ws.\" redirect\n"
                      "    local-data: \"ws. IN NS ns1.example.net.\"\n",
                      QByteArrayList{"org"});
    FakeRdapServer rdap;
    QStringList arguments{u"--probe"_s, u"--dns"_s, dns.address().text()};
    for (const RegistryEntry& entry : RegistryTable::entries()) {
        arguments << u"--rdap"_s << QString(entry.suffix) + u'=' + rdap.base().toString();
        if (entry.whois)
            arguments << u"--whois"_s << QString(entry.suffix) + u'=';
    }
    QProcess probe;
    probe.start(QStringLiteral(AVELIN_SERVER), arguments);
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 60000);
    QCOMPARE(probe.exitCode(), 0);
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
    if (m_dnsProbeOutput.isEmpty())
        runDnsProbe();
    const QStringList tables = m_dnsProbeOutput.split(u"\n\n"_s);
    QCOMPARE(tables.size(), 2);
    const QStringList lines = tables[1].split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + RegistryTable::entries().size());
    const auto row = std::find_if(lines.cbegin(), lines.cend(), [&suffix](const QString& line) {
        return line.startsWith(suffix + u' ');
    });
    QVERIFY(row != lines.cend());
    const QStringList cells = row->split(u' ', Qt::SkipEmptyParts);
    QVERIFY2(cells.size() > 6 && cells[1] == u"DNS" && cells[2].startsWith(u"127.0.0.1:"_s)
                 && cells[3] == RegistryTable::find(suffix)->canary && cells[6] == counts,
             qPrintable(*row));
    QVERIFY2(row->contains(finding), qPrintable(*row));
}

QTEST_GUILESS_MAIN(TestAvelinServer)
#include "tst_avelinserver.moc"
