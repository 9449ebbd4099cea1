/*
 * Runs three avelin-server processes against one Redis and fake RDAP registries, and checks that
 * request limits and answers are shared between the instances, also after Redis has been lost and
 * come back. A Deployment owns all the parts; names() makes the domains and askAll() spreads them
 * over the instances. Whether an instance shares is read from texts counted on its stderr, what a
 * registry was asked from its fake. Each test first waits for isShared(), since instances that do
 * not share yet could break the expected counts.
 */
#include "tests/service/FakeRdapServer.h"
#include "tests/service/state/redis/RedisServer.h"
#include "tests/service/ServiceClient.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Must match the server's own wording on stderr: if that changes, isShared() stays false and the
// tests time out.
const QString sharedText = u"werden über Redis unter"_s;
// Neither may ever be told.
const QByteArray password = "kennwort-der-instanzen";
const QByteArray secret = "schluessel-der-instanzen-zum-signieren";
const QString goneText = u"ist nicht erreichbar"_s;

// One avelin-server, started as a user starts it, on a free port of 127.0.0.1.
class ServerProcess
{
public:
    explicit ServerProcess(const QStringList& arguments)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_errors += QString::fromUtf8(m_process.readAllStandardError());
        });
        m_process.start(QStringLiteral(AVELIN_SERVER), arguments + QStringList{u"--listen"_s, u"127.0.0.1:0"_s});
        if (!m_process.waitForReadyRead(10000))
            return;
        const QRegularExpressionMatch port = QRegularExpression(u"http://127\\.0\\.0\\.1:(\\d+)/"_s)
                                                 .match(QString::fromUtf8(m_process.readLine()));
        m_port = port.hasMatch() ? quint16(port.captured(1).toUInt()) : 0;
    }
    ~ServerProcess()
    {
        // The process ends while m_errors still exists, as the stderr handler may append to it
        // during this wait.
        m_process.terminate();
        m_process.waitForFinished();
    }

    quint16 port() const { return m_port; }
    // How often it has said text on stderr so far.
    qsizetype told(const QString& text) const { return m_errors.count(text); }
    QString errors() const { return m_errors; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    // Grows only while Qt handles the process's events, and is never cleared, so told() counts
    // over the whole life of the process.
    QString m_errors;
};

// Three instances sharing one Redis, each asking its own fakes' registries:
// every suffix a test uses has an RDAP fake of its own, and no WHOIS server.
struct Deployment
{
    static constexpr int instances = 3;

    explicit Deployment(const QStringList& suffixes)
    {
        QFile secretFile(dir.filePath(u"secret"_s));
        if (secretFile.open(QIODevice::WriteOnly))
            secretFile.write(secret + '\n');
        // Closing flushes the secret to disk before any server is started with the file's path.
        secretFile.close();
        secretFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QStringList arguments{u"--shared-state"_s, redis.url(), u"--instances"_s, QString::number(instances),
                              u"--shared-secret"_s, secretFile.fileName(), u"--dns"_s, u"off"_s};
        for (const QString& suffix : suffixes) {
            auto& fake = registries[suffix];
            fake = std::make_unique<FakeRdapServer>();
            fake->behaviour = FakeRdapServer::Behaviour::Domain;
            // Held for a moment, as a registry takes its time: lookups overlap.
            fake->hold = true;
            arguments << u"--rdap"_s << suffix + u'=' + fake->base().toString() << u"--whois"_s << suffix + u'=';
        }
        // Fires only while an event loop runs; until then the fakes keep their requests held.
        QObject::connect(&answering, &QTimer::timeout, [this] {
            for (const auto& [suffix, fake] : registries)
                fake->release();
        });
        answering.start(100ms);
        for (int i = 0; i < instances; ++i) {
            servers.push_back(std::make_unique<ServerProcess>(arguments));
            clients.push_back(std::make_unique<ServiceClient>(servers.back()->port()));
        }
    }

    bool toldNothingSecret() const
    {
        return std::none_of(servers.cbegin(), servers.cend(), [](const auto& server) {
            return server->errors().contains(QString::fromUtf8(password))
                || server->errors().contains(QString::fromUtf8(secret));
        });
    }

    bool isShared(qsizetype times = 1) const
    {
        // The count must match exactly: an instance that has shared, lost Redis and shared again
        // satisfies 2 and no longer 1.
        return std::all_of(servers.cbegin(), servers.cend(),
                           [times](const auto& server) { return server->told(sharedText) == times; });
    }

    // Asks every name at once, each through the next instance in turn, and gives
    // the pages they lead to.
    QStringList askAll(const QStringList& names)
    {
        // All checks are sent before the first page is awaited, otherwise they would run one by
        // one. With two suffixes the names alternate, so com at 0, 2, 4 goes to instances 0, 2, 1:
        // every suffix passes through all three.
        std::vector<QNetworkReply*> replies;
        for (qsizetype i = 0; i < names.size(); ++i)
            replies.push_back(clients[size_t(i % instances)]->check(names[i].toUtf8()));
        QStringList pages;
        for (QNetworkReply* reply : replies)
            pages.append(ServiceClient::page(reply));
        return pages;
    }

    // The order matters: members are destroyed from the last to the first, so the servers stop
    // while Redis, the fakes and the secret file still exist.
    QTemporaryDir dir;
    RedisServer redis{password};
    std::map<QString, std::unique_ptr<FakeRdapServer>> registries;
    QTimer answering;
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<std::unique_ptr<ServiceClient>> clients;
};

QStringList names(const QStringList& suffixes, int each, const QString& label = u"name"_s)
{
    QStringList list;
    for (int i = 0; i < each; ++i) {
        for (const QString& suffix : suffixes)
            list.append(QStringLiteral("%1%2.%3").arg(label).arg(i).arg(suffix));
    }
    return list;
}

} // namespace

// avelin-server instances sharing their state through a real Redis, against fake
// registries on 127.0.0.1.
class TestSharedState : public QObject
{
    Q_OBJECT

private slots:
    void limitsHoldForAllInstances();
    void oneInstancesAnswerIsEveryones();
    void redisGoneAndBack();
};

void TestSharedState::limitsHoldForAllInstances()
{
    const QStringList suffixes{u"com"_s, u"net"_s};
    Deployment deployment(suffixes);
    QTRY_VERIFY_WITH_TIMEOUT(deployment.isShared(), 10000);

    const QStringList asked = names(suffixes, 24);
    QCOMPARE(deployment.askAll(asked), QStringList(asked.size(), u"registered.htm"_s));
    for (const auto& [suffix, fake] : deployment.registries) {
        // No limit is passed on the command line, so 2 and 5 rest on the server's own settings.
        // Instances each counting for themselves could reach 3 * 2 = 6 in flight and 3 * 5 = 15 a
        // second. Exactly 24 requests means no name was asked twice.
        QCOMPARE(fake->requests().size(), 24);
        QVERIFY2(fake->mostInFlight() <= 2, qPrintable(suffix + u": "_s + QString::number(fake->mostInFlight())));
        const int mostPerSecond = fake->mostInOneSecond();
        QVERIFY2(mostPerSecond <= 5, qPrintable(suffix + u": "_s + QString::number(mostPerSecond)));
    }
}

void TestSharedState::oneInstancesAnswerIsEveryones()
{
    Deployment deployment({u"com"_s});
    QTRY_VERIFY_WITH_TIMEOUT(deployment.isShared(), 10000);
    QCOMPARE(deployment.clients[0]->pageFor(u"beispiel.com"_s), u"registered.htm"_s);
    QCOMPARE(deployment.clients[1]->pageFor(u"beispiel.com"_s), u"registered.htm"_s);
    // Capitals must lead to the same shared answer, so the registry sees a single request, in
    // lower case.
    QCOMPARE(deployment.clients[2]->pageFor(u"BEISPIEL.com"_s), u"registered.htm"_s);
    QCOMPARE(deployment.registries[u"com"_s]->requests(), QStringList{u"beispiel.com"_s});
}

// Redis killed while the instances are busy: every check still gets its answer
// from the registry, none is made up; Redis back, they share again.
void TestSharedState::redisGoneAndBack()
{
    const QStringList during{u"com"_s, u"net"_s};
    // Not asked before Redis is back, so the counts of its fake cover only the time after the
    // outage.
    const QString after = u"org"_s;
    Deployment deployment(during + QStringList{after});
    QTRY_VERIFY_WITH_TIMEOUT(deployment.isShared(), 10000);

    // Fires inside askAll(). At 5 a second, at most 10 of a suffix's 15 names can have been asked
    // after 1.5 s, so Redis dies with work left; far fewer names could be done before.
    QTimer::singleShot(1500ms, [&deployment] { deployment.redis.kill(); });
    const QStringList asked = names(during, 15);
    QCOMPARE(deployment.askAll(asked), QStringList(asked.size(), u"registered.htm"_s));
    // Once per instance, however many checks ran without Redis.
    for (const auto& server : deployment.servers)
        QVERIFY2(server->told(goneText) == 1, qPrintable(server->errors()));

    QVERIFY(deployment.redis.start());
    // The second count is the message after the return; the first came at the start.
    QTRY_VERIFY_WITH_TIMEOUT(deployment.isShared(2), 10000);
    QCOMPARE(deployment.clients[0]->pageFor(u"danach.org"_s), u"registered.htm"_s);
    QCOMPARE(deployment.clients[1]->pageFor(u"danach.org"_s), u"registered.htm"_s);
    const QStringList again = names({after}, 15, u"wieder"_s);
    QCOMPARE(deployment.askAll(again), QStringList(again.size(), u"registered.htm"_s));
    const FakeRdapServer& fake = *deployment.registries[after];
    // The two checks of danach.org cost one request, the 15 new names one each.
    QCOMPARE(fake.requests().size(), 1 + 15);
    QVERIFY(deployment.toldNothingSecret());
    QVERIFY2(fake.mostInFlight() <= 2, qPrintable(QString::number(fake.mostInFlight())));
    QVERIFY2(fake.mostInOneSecond() <= 5, qPrintable(QString::number(fake.mostInOneSecond())));
}

// Timers, processes and sockets need only a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSharedState)
#include "tst_sharedstate.moc"
