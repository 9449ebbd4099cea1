/*
 * Checks when two "host:port" texts count as one server. Each row asks one SharedAddresses for the
 * keys of both hosts, waits for both callbacks and compares what they were given. Another port,
 * another address family or a name that does not resolve makes a server of its own.
 */
#include "service/registry/SharedAddresses.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestSharedAddresses : public QObject
{
    Q_OBJECT

private slots:
    void hostsAreOneServer_data();
    void hostsAreOneServer();
};

void TestSharedAddresses::hostsAreOneServer_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("one");

    QTest::newRow("one address, two names") << u"127.0.0.1:8443"_s << u"localhost:8443"_s << true;
    QTest::newRow("the same host") << u"localhost:8443"_s << u"localhost:8443"_s << true;
    QTest::newRow("another port") << u"127.0.0.1:8443"_s << u"127.0.0.1:8444"_s << false;
    QTest::newRow("IPv4 and IPv6") << u"127.0.0.1:8443"_s << u"[::1]:8443"_s << false;
    // Unknown to DNS, or not known in time: a server of its own.
    QTest::newRow("a name nobody resolves") << u"127.0.0.1:8443"_s << u"rdap.avelin.invalid:8443"_s << false;
}

void TestSharedAddresses::hostsAreOneServer()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, one);
    SharedAddresses addresses(300ms);
    QStringList keys;
    for (const QString& host : {first, second})
        addresses.keyOf(host, [&keys](const QString& key) { keys.append(key); });
    // Spins the event loop until both keys are in; the unresolvable name must get one too, or the
    // row fails here.
    QTRY_COMPARE(keys.size(), 2);
    QCOMPARE(keys[0] == keys[1], one);
    // Once told, a key can be looked up without a callback.
    QCOMPARE(addresses.knownKeyOf(second), keys[1]);
}

QTEST_GUILESS_MAIN(TestSharedAddresses)
#include "tst_sharedaddresses.moc"
