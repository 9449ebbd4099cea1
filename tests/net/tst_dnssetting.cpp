/*
 * Checks how DnsSetting::parse() reads a DNS setting given as text. The data rows pair an input
 * with the verdict and, where it is accepted, the form text() must give back. The test body runs
 * once for each row, so a new case needs only a new row. A refused input must also be quoted in
 * the reason.
 */
#include "net/DnsSetting.h"

#include <QTest>

class TestDnsSetting : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shown"); // as text() gives it back

        // Goes in as "off" and comes back as "aus": text() need not return its input.
        QTest::newRow("off") << "off" << true << "aus";
        QTest::newRow("IPv4") << "127.0.0.1" << true << "127.0.0.1:53";
        QTest::newRow("IPv4 and port") << "192.0.2.7:5353" << true << "192.0.2.7:5353";
        // Brackets come with the default port, since "::1:53" would itself read as an IPv6
        // address.
        QTest::newRow("IPv6") << "::1" << true << "[::1]:53";
        QTest::newRow("IPv6 in brackets") << "[2001:db8::1]" << true << "[2001:db8::1]:53";
        QTest::newRow("IPv6 and port") << "[::1]:5353" << true << "[::1]:5353";

        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("host name") << "dns.example.net" << false << "";
        QTest::newRow("host name and port") << "localhost:53" << false << "";
        QTest::newRow("short IPv4") << "127.1" << false << "";
        QTest::newRow("IPv4 as a number") << "2130706433" << false << "";
        QTest::newRow("IPv4 with a prefix") << "10.0.0.0/8" << false << "";
        QTest::newRow("octet too large") << "192.0.2.256" << false << "";
        QTest::newRow("port 0") << "192.0.2.7:0" << false << "";
        QTest::newRow("port too large") << "192.0.2.7:65536" << false << "";
        QTest::newRow("port with a sign") << "192.0.2.7:+53" << false << "";
        QTest::newRow("empty port") << "192.0.2.7:" << false << "";
        QTest::newRow("IPv4 in brackets") << "[192.0.2.7]:53" << false << "";
        QTest::newRow("bracket left open") << "[::1:53" << false << "";
        QTest::newRow("port without colon") << "[::1]53" << false << "";
        QTest::newRow("Off in capitals") << "OFF" << false << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, shown);

        const Result<DnsSetting> setting = DnsSetting::parse(text);
        QCOMPARE(setting.isOk(), valid);
        // A Result is read on the side it holds, value or reason. For the empty row the reason
        // must hold the bare pair „“.
        if (valid)
            QCOMPARE(setting->text(), shown);
        else
            QVERIFY2(setting.reason().contains(QStringLiteral("„%1“").arg(text)), qPrintable(setting.reason()));
    }
};

QTEST_APPLESS_MAIN(TestDnsSetting)
#include "tst_dnssetting.moc"
