#include "service/state/redis/SharedStateOptions.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSharedStateOptions : public QObject
{
    Q_OBJECT

private slots:
    void optionsAreRead_data();
    void optionsAreRead();
};

void TestSharedStateOptions::optionsAreRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("values"); // or the start of the error text

    QTest::newRow("nothing shared") << QStringList() << "nothing, 1";
    QTest::newRow("TCP") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6380"_s} << "127.0.0.1:6380/0, 1";
    QTest::newRow("TCP, usual port") << QStringList{u"--shared-state"_s, u"redis://10.0.0.7"_s} << "10.0.0.7:6379/0, 1";
    QTest::newRow("TCP, database") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/3"_s}
                                   << "127.0.0.1:6379/3, 1";
    QTest::newRow("IPv6") << QStringList{u"--shared-state"_s, u"redis://[::1]:6379/1"_s} << "[::1]:6379/1, 1";
    QTest::newRow("Unix socket") << QStringList{u"--shared-state"_s, u"unix:/run/redis/redis-server.sock"_s}
                                 << "unix:/run/redis/redis-server.sock, 1";
    QTest::newRow("three instances") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/0"_s,
                                                    u"--instances"_s, u"3"_s}
                                     << "127.0.0.1:6379/0, 3";

    const QString badAddress = u"--shared-state erwartet redis://"_s;
    QTest::newRow("localhost") << QStringList{u"--shared-state"_s, u"redis://localhost:6380/2"_s}
                               << "127.0.0.1:6380/2, 1";
    // hiredis would ask the name server again on every reconnect.
    QTest::newRow("host name") << QStringList{u"--shared-state"_s, u"redis://redis.example:6379"_s} << badAddress;
    QTest::newRow("other scheme") << QStringList{u"--shared-state"_s, u"http://127.0.0.1:6379"_s} << badAddress;
    QTest::newRow("database not a number") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/eins"_s}
                                           << badAddress;
    QTest::newRow("database negative") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/-1"_s}
                                       << badAddress;
    QTest::newRow("empty database") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/"_s} << badAddress;
    QTest::newRow("user info") << QStringList{u"--shared-state"_s, u"redis://geheim@127.0.0.1:6379"_s} << badAddress;
    QTest::newRow("port too big") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:70000"_s} << badAddress;
    QTest::newRow("socket without path") << QStringList{u"--shared-state"_s, u"unix:"_s} << badAddress;
    QTest::newRow("no instances") << QStringList{u"--shared-state"_s, u"unix:/tmp/r.sock"_s, u"--instances"_s, u"0"_s}
                                  << "--instances erwartet";
    QTest::newRow("instances in words") << QStringList{u"--shared-state"_s, u"unix:/tmp/r.sock"_s, u"--instances"_s,
                                                       u"drei"_s}
                                        << "--instances erwartet";
    QTest::newRow("instances, nothing shared") << QStringList{u"--instances"_s, u"3"_s} << "--instances gilt nur";
}

void TestSharedStateOptions::optionsAreRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, values);
    QCommandLineParser parser;
    const SharedStateOptions options;
    options.addTo(parser);
    QVERIFY(parser.parse(QStringList{u"avelin-server"_s} + arguments));
    const Result<SharedStateOptions::Values> read = options.read(parser);
    const QString summary = read ? (read->redis.isNull() ? u"nothing"_s : read->redis.text()) + u", "_s
            + QString::number(read->instances)
                                 : read.reason().first(std::min(read.reason().size(), values.size()));
    QCOMPARE(summary, values);
}

QTEST_APPLESS_MAIN(TestSharedStateOptions)
#include "tst_sharedstateoptions.moc"
