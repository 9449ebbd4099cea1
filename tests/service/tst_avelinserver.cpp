#include "core/ExitCode.h"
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

QTEST_GUILESS_MAIN(TestAvelinServer)
#include "tst_avelinserver.moc"
