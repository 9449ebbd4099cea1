#include "service/state/redis/RedisAnswerStore.h"
#include "service/state/redis/RedisConnection.h"
#include "service/state/redis/RedisDayCount.h"
#include "service/state/redis/RedisKeys.h"
#include "service/state/redis/RedisStartBudget.h"
#include "tests/service/state/redis/RedisServer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Verdict = StartDecision::Verdict;

// Who writes a shared answer: an instance like the reader, one with another secret
// or other registry servers, or the test itself.
enum class Writer { Instance, OtherSecret, OtherRegistries, Test };

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Writer)

namespace {

// The longest a helper waits for a callback. It has to exceed the time after which RedisConnection
// gives up on a hanging server, or hangingRedisCountsAsGone() would look before the connection has
// gone down.
constexpr int waitMs = 5000;
const QString host = QStringLiteral("rdap.beispiel.test:443");
// Must match the key the service itself uses: the tests count its members with ZCARD to see how
// many lookups Redis holds as in flight. Built from host, so it has to stay below it.
const QByteArray leasesKey = "avelin:host:{" + host.toUtf8() + "}:leases";

// The limits with only these two changed, each host at them from the start.
ServicePolicy limitsWith(int inFlight, int startsPerWindow)
{
    ServicePolicy limits;
    limits.lookupsInFlightPerHost = inFlight;
    limits.startsPerWindow = startsPerWindow;
    limits.answersForAnotherLookup = 0;
    return limits;
}

// What a test asks Redis itself, to see what the service left there.
Result<RedisReply> run(RedisConnection& redis, const QByteArrayList& command)
{
    std::optional<Result<RedisReply>> reply;
    // The callback writes to a local variable. Once receiver is destroyed the connection calls it
    // no more, so a reply that comes after the timeout cannot reach a variable that is gone;
    // noReplyAfterReceiverIsGone() checks that.
    QObject receiver;
    redis.command(command, &receiver, [&reply](Result<RedisReply> result) { reply = std::move(result); });
    if (!QTest::qWaitFor([&reply] { return reply.has_value(); }, waitMs))
        return Failure{QStringLiteral("no reply")};
    return *reply;
}

// The day's answer to one more start: empty when counted.
DayCount::Taken take(DayCount& count)
{
    std::optional<DayCount::Taken> taken;
    count.take([&taken](DayCount::Taken full) { taken = full; });
    if (!QTest::qWaitFor([&taken] { return taken.has_value(); }, waitMs))
        return -1ms; // no answer at all: no test expects that time
    return *taken;
}

// How many of tries the day counts.
int counted(DayCount& count, int tries)
{
    int starts = 0;
    for (int i = 0; i < tries; ++i)
        starts += !take(count);
    return starts;
}

const QString capped = QStringLiteral("Nominet");
const QByteArray dayKey = "avelin:host:{Nominet}:day";

// Instances counting one operator's day, each on its own connection.
struct Days
{
    Days(const RedisAddress& address, int count, int cap, int instances)
    {
        for (int i = 0; i < count; ++i) {
            connections.push_back(std::make_unique<RedisConnection>(address));
            connections.back()->open();
            days.push_back(std::make_unique<RedisDayCount>(*connections.back(), capped, cap, instances));
        }
    }
    bool areUp(bool up = true) const
    {
        return std::all_of(connections.cbegin(), connections.cend(), [up](const auto& c) { return c->isUp() == up; });
    }
    DayCount& operator[](size_t i) { return *days[i]; }

    std::vector<std::unique_ptr<RedisConnection>> connections;
    std::vector<std::unique_ptr<RedisDayCount>> days;
};

// Asks once and spins the event loop until the callback has come. The decision is moved out, since
// it carries the permit of the lookup it lets start; the caller holds the slot with it and gives
// it back with release().
StartDecision decide(StartBudget& budget)
{
    std::optional<StartDecision> decision;
    budget.ask([&decision](StartDecision decided) { decision = std::move(decided); });
    if (!QTest::qWaitFor([&decision] { return decision.has_value(); }, waitMs))
        return {Verdict::Wait, -1ms, {}}; // no decision at all: no test expects that time
    return std::move(*decision);
}

// Asks again and again, as a gate would, until the budget lets one start.
StartDecision startWithin(StartBudget& budget, std::chrono::milliseconds time)
{
    // The deadline is looked at after a decision, so there is at least one question, even with no
    // time left. When time runs out the last refusal is returned, and the caller's comparison
    // shows its verdict.
    QDeadlineTimer deadline(time);
    for (;;) {
        StartDecision decision = decide(budget);
        if (decision.verdict == Verdict::Start || deadline.hasExpired())
            return decision;
        QTest::qWait(10);
    }
}

std::optional<Answer> found(AnswerStore& store, const QString& name)
{
    // Two layers: the outer one tells whether the store has called back, the inner one whether it
    // had an answer. A callback with nothing kept fills the outer and leaves the inner empty,
    // which ends the wait and returns std::nullopt.
    std::optional<std::optional<Answer>> answer;
    store.find(name, [&answer](std::optional<Answer> kept) { answer = kept; });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, waitMs))
        return Answer::Unknown; // never kept: no test expects it
    return *answer;
}

const QByteArray secret = "ein Schlüssel nur für diesen Test";
const QByteArray registries = "0123456789abcdef";

QByteArray answerKey(const QString& name)
{
    return RedisKeys::answer(registries, name);
}

// One instance of the service as far as the shared state goes: its own connection.
struct Instance
{
    explicit Instance(const RedisAddress& address, const ServicePolicy& limits = {}, int instances = 1,
                      const QByteArray& key = secret, const QByteArray& servers = registries)
        : redis(address),
          answers(redis, limits, key, servers),
          budget(redis, host, limits, HostLimit::ceilingOf(limits), instances)
    {
        redis.open();
    }

    RedisConnection redis;
    RedisAnswerStore answers;
    RedisStartBudget budget;
};

// Several instances that know of each other, as --instances tells them.
class Instances
{
public:
    Instances(const RedisAddress& address, int count, const ServicePolicy& limits = {})
    {
        for (int i = 0; i < count; ++i)
            m_instances.push_back(std::make_unique<Instance>(address, limits, count));
    }

    Instance& operator[](size_t i) { return *m_instances[i]; }
    // Not the opposite of areDown(): while one of two is up, both return false.
    bool areUp() const { return std::all_of(m_instances.cbegin(), m_instances.cend(), isUp); }
    bool areDown() const { return std::none_of(m_instances.cbegin(), m_instances.cend(), isUp); }

private:
    static bool isUp(const std::unique_ptr<Instance>& instance) { return instance->redis.isUp(); }

    std::vector<std::unique_ptr<Instance>> m_instances;
};

} // namespace

class TestRedisState : public QObject
{
    Q_OBJECT

private slots:
    void commandsReachTheChosenDatabase();
    void unixSocket();
    void goneAndBackIsToldOnce();
    void neverReachableIsToldOnce();
    void hangingRedisCountsAsGone();
    void stoppedRedisIsNeverUp_data();
    void stoppedRedisIsNeverUp();
    void refusedWritesAreRedisTrouble_data();
    void refusedWritesAreRedisTrouble();
    void noReplyAfterReceiverIsGone();

    void answersAreShared_data();
    void answersAreShared();
    void redisGoneLeavesOwnAnswers();
    void removedAnswerIsGoneEverywhere();
    void sharedAnswerNeedsItsProof_data();
    void sharedAnswerNeedsItsProof();
    void passwordIsSent_data();
    void passwordIsSent();

    void startsPerWindowAcrossInstances();
    void lookupsInFlightAcrossInstances();
    void waitingInstancesTakeTurns();
    void aTurnNotTakenPasses();
    void leaseOfADeadInstanceExpires();
    void backOffIsShared();
    void throttleIsShared();
    void shareOfTheLimits_data();
    void shareOfTheLimits();
    void redisGoneKeepsTheShare();
    void sharedAgainOnceAloneHasEnded();

    void dayIsCountedAcrossInstances();
    void shareOfTheDay_data();
    void shareOfTheDay();
    void dayWhileRedisIsGone();

private:
    std::unique_ptr<RedisServer> m_server;

private slots:
    void init();
    void cleanup();
};

// Called by QTest before each test function and each of its data rows, so no key, setting or lease
// of one run reaches the next.
void TestRedisState::init()
{
    m_server = std::make_unique<RedisServer>();
}

void TestRedisState::cleanup()
{
    m_server.reset();
}

void TestRedisState::commandsReachTheChosenDatabase()
{
    RedisConnection chosen(m_server->address(3));
    RedisConnection first(m_server->address(0));
    chosen.open();
    first.open();
    QTRY_VERIFY(chosen.isUp() && first.isUp());
    QVERIFY(run(chosen, {"SET", "beispiel", "drei"}));
    QCOMPARE(run(chosen, {"GET", "beispiel"})->text, QByteArray("drei"));
    QVERIFY(run(first, {"GET", "beispiel"})->isNil);
}

void TestRedisState::unixSocket()
{
    // This address is given a socket path and no TCP port, so the PONG has to come over the
    // socket.
    RedisConnection redis(m_server->socketAddress());
    redis.open();
    QTRY_VERIFY(redis.isUp());
    QCOMPARE(run(redis, {"PING"})->text, QByteArray("PONG"));
}

void TestRedisState::goneAndBackIsToldOnce()
{
    RedisConnection redis(m_server->address());
    QSignalSpy up(&redis, &RedisConnection::up);
    QSignalSpy down(&redis, &RedisConnection::down);
    redis.open();
    QTRY_COMPARE(up.size(), 1);

    m_server->kill();
    QTRY_COMPARE(down.size(), 1);
    QVERIFY(!redis.isUp());
    QVERIFY(!run(redis, {"PING"}));
    // Several attempts to reconnect meanwhile, and not a word more.
    QTest::qWait(int(2 * RedisConnection::longestRetry.count()));
    QCOMPARE(down.size(), 1);

    QVERIFY(m_server->start());
    QTRY_COMPARE_WITH_TIMEOUT(up.size(), 2, waitMs);
    QCOMPARE(run(redis, {"PING"})->text, QByteArray("PONG"));
    QCOMPARE(down.size(), 1);
}

void TestRedisState::neverReachableIsToldOnce()
{
    // Taken while the server runs, so the port is a real one on which nobody listens after kill().
    RedisAddress nobody = m_server->address();
    m_server->kill();
    RedisConnection redis(nobody);
    QSignalSpy down(&redis, &RedisConnection::down);
    redis.open();
    QTRY_COMPARE(down.size(), 1);
    QVERIFY2(!down.first().first().toString().isEmpty(), "a reason");
    QTest::qWait(int(RedisConnection::longestRetry.count()));
    QCOMPARE(down.size(), 1);
    QVERIFY(!redis.isUp());
}

void TestRedisState::hangingRedisCountsAsGone()
{
    RedisConnection redis(m_server->address());
    QSignalSpy down(&redis, &RedisConnection::down);
    redis.open();
    QTRY_VERIFY(redis.isUp());

    m_server->pause();
    // A stopped process keeps its TCP connection open, so nothing but a missing reply shows the
    // trouble.
    const Result<RedisReply> reply = run(redis, {"PING"});
    QVERIFY(!reply);
    // run() also fails by its own timeout, so a failed reply proves little; the signal shows that
    // the connection gave up by itself, within waitMs.
    QCOMPARE(down.size(), 1);

    m_server->resume();
    QTRY_VERIFY_WITH_TIMEOUT(redis.isUp(), waitMs);
    QVERIFY(run(redis, {"PING"}));
}

// A stopped redis-server still has its connections accepted by the kernel: that is
// no Redis up, however often the connection is made again.
void TestRedisState::stoppedRedisIsNeverUp_data()
{
    QTest::addColumn<bool>("upBefore");

    QTest::newRow("stopped while up") << true;
    QTest::newRow("stopped before the first connect") << false;
}

void TestRedisState::stoppedRedisIsNeverUp()
{
    QFETCH(bool, upBefore);
    RedisConnection redis(m_server->address());
    QSignalSpy up(&redis, &RedisConnection::up);
    QSignalSpy down(&redis, &RedisConnection::down);
    if (upBefore) {
        redis.open();
        QTRY_COMPARE(up.size(), 1);
        m_server->pause();
        QVERIFY(!run(redis, {"PING"}));
    } else {
        m_server->pause();
        redis.open();
    }
    QTRY_COMPARE(down.size(), 1);
    // Reconnected again and again meanwhile.
    QTest::qWait(int(3 * RedisConnection::longestRetry.count()));
    // int(upBefore) is 1 when the connection was up before the stop and 0 otherwise. The connects
    // made meanwhile must not add to it, so up has to wait for a reply from Redis and not for the
    // connected socket.
    QCOMPARE(up.size(), int(upBefore));
    QCOMPARE(down.size(), 1);
    QVERIFY(!redis.isUp());

    m_server->resume();
    QTRY_COMPARE_WITH_TIMEOUT(up.size(), int(upBefore) + 1, waitMs);
    QCOMPARE(down.size(), 1);
}

void TestRedisState::refusedWritesAreRedisTrouble_data()
{
    QTest::addColumn<QByteArrayList>("refuse");
    QTest::addColumn<QByteArrayList>("accept");

    // One byte is less than Redis needs for itself, so it refuses commands that take memory; 0
    // lifts the limit. CONFIG still works in that state, which lets the test undo it.
    QTest::newRow("maxmemory below its baseline") << QByteArrayList{"CONFIG", "SET", "maxmemory", "1"}
                                                  << QByteArrayList{"CONFIG", "SET", "maxmemory", "0"};
    // Its master is nowhere: it stays a replica that serves reads alone.
    QTest::newRow("read-only replica") << QByteArrayList{"REPLICAOF", "127.0.0.1", "1"}
                                       << QByteArrayList{"REPLICAOF", "NO", "ONE"};
}

// Redis answers, but takes no writes: said once, the instance keeps its own share
// of the limits, as when Redis is gone, and shares again once Redis takes writes.
void TestRedisState::refusedWritesAreRedisTrouble()
{
    QFETCH(QByteArrayList, refuse);
    QFETCH(QByteArrayList, accept);
    RedisConnection admin(m_server->address());
    admin.open();
    Instance instance(m_server->address(), limitsWith(2, 5), 2);
    QTRY_VERIFY(admin.isUp() && instance.redis.isUp());
    QSignalSpy up(&instance.redis, &RedisConnection::up);
    QSignalSpy down(&instance.redis, &RedisConnection::down);

    QVERIFY(run(admin, refuse));
    // The refused write makes the connection report down. The answer also stays in the instance's
    // own memory, where found() gets it further down.
    instance.answers.insert(QStringLiteral("beispiel.de"), Answer::Free);
    QTRY_COMPARE(down.size(), 1);
    QVERIFY2(down.first().first().toString().contains(u"Schreibbefehle"), qPrintable(down.first().first().toString()));
    // Its share of the host's two lookups at a time is one.
    const StartDecision first = decide(instance.budget);
    QCOMPARE(first.verdict, Verdict::Start);
    QCOMPARE(decide(instance.budget).verdict, Verdict::Wait);
    QCOMPARE(found(instance.answers, QStringLiteral("beispiel.de")), std::optional(Answer::Free));
    QTest::qWait(int(2 * RedisConnection::longestRetry.count()));
    QCOMPARE(down.size(), 1);
    // Redis still answers at each retry, but being reachable is not enough for up while it refuses
    // writes.
    QCOMPARE(up.size(), 0);

    QVERIFY(run(admin, accept));
    QTRY_COMPARE_WITH_TIMEOUT(up.size(), 1, waitMs);
    QCOMPARE(down.size(), 1);
}

void TestRedisState::noReplyAfterReceiverIsGone()
{
    RedisConnection redis(m_server->address());
    redis.open();
    QTRY_VERIFY(redis.isUp());
    bool called = false;
    {
        QObject receiver;
        redis.command({"PING"}, &receiver, [&called](const Result<RedisReply>&) { called = true; });
    }
    // Redis replies in order on one connection: when this second PING has its reply, the first one
    // has been answered too, and a call would have been seen.
    QVERIFY(run(redis, {"PING"}));
    QVERIFY(!called);
}

void TestRedisState::answersAreShared_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<qint64>("atMost"); // -1: the answer's own time
    QTest::addColumn<qint64>("lifetime"); // 0: not kept

    const ServicePolicy limits;
    const qint64 day = limits.registeredCacheTime.count();
    QTest::newRow("free") << Answer::Free << qint64(-1) << qint64(limits.freeCacheTime.count());
    QTest::newRow("registered") << Answer::Registered << qint64(-1) << day;
    QTest::newRow("cannot tell") << Answer::Unknown << qint64(-1) << qint64(0);
    // A delegation, for its record's TTL, but never beyond a registered answer's time.
    QTest::newRow("registered for a TTL") << Answer::Registered << qint64(3600000) << qint64(3600000);
    QTest::newRow("registered, TTL beyond a day") << Answer::Registered << 2 * day << day;
    QTest::newRow("registered, TTL nothing") << Answer::Registered << qint64(0) << qint64(0);
}

// What one instance learnt, another finds, and Redis forgets it when the service would.
void TestRedisState::answersAreShared()
{
    QFETCH(Answer, answer);
    QFETCH(qint64, atMost);
    QFETCH(qint64, lifetime);
    Instances instances(m_server->address(), 2);
    QTRY_VERIFY(instances.areUp());

    // insert() without a time uses the lifetime of the answer's kind; a given time is a ceiling on
    // it.
    if (atMost < 0)
        instances[0].answers.insert(QStringLiteral("beispiel.de"), answer);
    else
        instances[0].answers.insert(QStringLiteral("beispiel.de"), answer, std::chrono::milliseconds(atMost));
    QCOMPARE(found(instances[1].answers, QStringLiteral("beispiel.de")),
             lifetime > 0 ? std::optional(answer) : std::nullopt);
    const qint64 left = run(instances[1].redis, {"PTTL", answerKey(u"beispiel.de"_s)})->integer;
    // PTTL counts down in milliseconds, so up to five seconds may have passed: for 3600000
    // anything from 3595001 to 3600000 is accepted. A key without expiry gives -1 and fails.
    if (lifetime > 0)
        QVERIFY2(left > lifetime - 5000 && left <= lifetime, qPrintable(QString::number(left)));
    else
        QCOMPARE(left, -2); // no such key
}

void TestRedisState::redisGoneLeavesOwnAnswers()
{
    Instances instances(m_server->address(), 2);
    QTRY_VERIFY(instances.areUp());
    Instance& one = instances[0];
    Instance& two = instances[1];
    one.answers.insert(QStringLiteral("vorher.de"), Answer::Registered);

    m_server->kill();
    QTRY_VERIFY(instances.areDown());
    one.answers.insert(QStringLiteral("nachher.de"), Answer::Free);
    QCOMPARE(found(one.answers, QStringLiteral("vorher.de")), std::optional(Answer::Registered));
    QCOMPARE(found(one.answers, QStringLiteral("nachher.de")), std::optional(Answer::Free));
    // The other one never learnt these: it asks the registry, it makes nothing up.
    QCOMPARE(found(two.answers, QStringLiteral("vorher.de")), std::nullopt);
    QCOMPARE(found(two.answers, QStringLiteral("nachher.de")), std::nullopt);
}

// Evidence that turned out unsound: neither the instance that kept the answer nor
// another finds it, and Redis holds it no more.
void TestRedisState::removedAnswerIsGoneEverywhere()
{
    Instances instances(m_server->address(), 2);
    QTRY_VERIFY(instances.areUp());
    instances[0].answers.insert(QStringLiteral("beispiel.de"), Answer::Registered, std::chrono::hours(1));
    QCOMPARE(found(instances[1].answers, QStringLiteral("beispiel.de")), std::optional(Answer::Registered));

    instances[0].answers.remove(QStringLiteral("beispiel.de"));
    QCOMPARE(found(instances[0].answers, QStringLiteral("beispiel.de")), std::nullopt);
    QCOMPARE(found(instances[1].answers, QStringLiteral("beispiel.de")), std::nullopt);
    QCOMPARE(run(instances[1].redis, {"EXISTS", answerKey(u"beispiel.de"_s)})->integer, 0);
}

// What another writer left under "beispiel.de", or what became of one instance's
// answer there, and whether another instance believes it.
void TestRedisState::sharedAnswerNeedsItsProof_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArrayList>("then"); // "KEY" for the answer's key, "VALUE" for its value
    QTest::addColumn<bool>("believed");

    const ServicePolicy limits;
    const QByteArray freeTime = QByteArray::number(limits.freeCacheTime.count());
    const QByteArray dayAndHour = QByteArray::number((limits.registeredCacheTime + 1h).count());
    const QByteArray thirtyOneYears = QByteArray::number(qint64(31) * 365 * 24 * 3600);
    QTest::newRow("free, as written") << Writer::Instance << Answer::Free << QByteArrayList{} << true;
    QTest::newRow("registered, as written") << Writer::Instance << Answer::Registered << QByteArrayList{} << true;
    QTest::newRow("plain free, no expiry") << Writer::Test << Answer::Free << QByteArrayList{"SET", "KEY", "free"}
                                           << false;
    QTest::newRow("plain free, ten minutes")
        << Writer::Test << Answer::Free << QByteArrayList{"SET", "KEY", "free", "PX", freeTime} << false;
    QTest::newRow("free, its expiry taken away") << Writer::Instance << Answer::Free << QByteArrayList{"PERSIST", "KEY"}
                                                 << false;
    QTest::newRow("free, 31 years to live")
        << Writer::Instance << Answer::Free << QByteArrayList{"EXPIRE", "KEY", thirtyOneYears} << false;
    QTest::newRow("free, a second longer than its lifetime")
        << Writer::Instance << Answer::Free
        << QByteArrayList{"PEXPIRE", "KEY", QByteArray::number((limits.freeCacheTime + 1s).count())} << false;
    QTest::newRow("registered, 25 hours to live")
        << Writer::Instance << Answer::Registered << QByteArrayList{"PEXPIRE", "KEY", dayAndHour} << false;
    QTest::newRow("registered, made free, a minute to live")
        << Writer::Instance << Answer::Registered
        << QByteArrayList{"EVAL",
                          "return redis.call('SET', KEYS[1], (string.gsub(redis.call('GET', KEYS[1]), "
                          "'^registered', 'free')), 'PX', 60000)",
                          "1", "KEY"}
        << false;
    QTest::newRow("signed with another secret") << Writer::OtherSecret << Answer::Free << QByteArrayList{} << false;
    QTest::newRow("by an instance asking other servers")
        << Writer::OtherRegistries << Answer::Free << QByteArrayList{} << false;
    QTest::newRow("another name's answer")
        << Writer::Test << Answer::Free << QByteArrayList{"SET", "KEY", "VALUE OF anderer.de", "PX", freeTime}
        << false;
    QTest::newRow("written eleven minutes ago, fresh expiry")
        << Writer::Test << Answer::Free << QByteArrayList{"SET", "KEY", "VALUE 11 MINUTES AGO", "PX", "60000"} << false;
}

void TestRedisState::sharedAnswerNeedsItsProof()
{
    QFETCH(Writer, writer);
    QFETCH(Answer, answer);
    QFETCH(QByteArrayList, then);
    QFETCH(bool, believed);
    const QString name = u"beispiel.de"_s;
    Instance reader(m_server->address());
    Instance writing(m_server->address(), {}, 1, writer == Writer::OtherSecret ? "ein ganz anderer Schlüssel" : secret,
                     writer == Writer::OtherRegistries ? "fedcba9876543210" : registries);
    QTRY_VERIFY(reader.redis.isUp() && writing.redis.isUp());
    if (writer != Writer::Test)
        writing.answers.insert(name, answer);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The rows cannot know the key or the current time, so markers stand in for them. Whole
    // arguments are compared: the KEYS[1] inside the script is left alone.
    for (QByteArray& argument : then) {
        if (argument == "KEY")
            argument = answerKey(name);
        else if (argument == "VALUE OF anderer.de")
            argument = RedisAnswerStore::signedValue(secret, answerKey(u"anderer.de"_s), answer, now);
        else if (argument == "VALUE 11 MINUTES AGO")
            argument = RedisAnswerStore::signedValue(secret, answerKey(name), answer, now - 11 * 60 * 1000);
    }
    if (!then.isEmpty())
        QVERIFY(run(reader.redis, then));
    QCOMPARE(found(reader.answers, name), believed ? std::optional(answer) : std::nullopt);
}

void TestRedisState::passwordIsSent_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("up");

    QTest::newRow("the password") << QByteArray() << QByteArray("richtig") << true;
    QTest::newRow("user and password") << QByteArray("default") << QByteArray("richtig") << true;
    QTest::newRow("a wrong password") << QByteArray() << QByteArray("falsch") << false;
    QTest::newRow("no password") << QByteArray() << QByteArray() << false;
}

void TestRedisState::passwordIsSent()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(bool, up);
    RedisConnection admin(m_server->address());
    admin.open();
    QTRY_VERIFY(admin.isUp());
    QVERIFY(run(admin, {"CONFIG", "SET", "requirepass", "richtig"}));
    // The server was started without a password, so address() brings none and the row's user and
    // password are filled in.
    RedisAddress address = m_server->address();
    address.user = user;
    address.password = password;
    RedisConnection redis(address);
    QSignalSpy down(&redis, &RedisConnection::down);
    redis.open();
    if (up) {
        QTRY_VERIFY(redis.isUp());
        QCOMPARE(run(redis, {"PING"})->text, QByteArray("PONG"));
    } else {
        QTRY_COMPARE(down.size(), 1);
        QVERIFY(!redis.isUp());
        QVERIFY2(!down.first().first().toString().contains(u"falsch"_s), "the password is never told");
    }
}

void TestRedisState::startsPerWindowAcrossInstances()
{
    ServicePolicy limits = limitsWith(100, 5);
    limits.startWindow = 1h;
    Instances instances(m_server->address(), 3, limits);
    QTRY_VERIFY(instances.areUp());

    std::vector<StartPermit> running;
    std::vector<StartDecision> refused;
    for (int i = 0; i < 9; ++i) {
        StartDecision decision = decide(instances[size_t(i % 3)].budget);
        if (decision.verdict == Verdict::Start)
            running.push_back(std::move(decision.permit));
        else
            refused.push_back(std::move(decision));
    }
    QCOMPARE(int(running.size()), limits.startsPerWindow);
    // The first one refused is told when the window moves on; the others wait their turn.
    QCOMPARE(refused.front().verdict, Verdict::Wait);
    const std::chrono::milliseconds untilWindowMoves = refused.front().time;
    QVERIFY2(untilWindowMoves > 59min && untilWindowMoves <= 1h + limits.arrivalMargin,
             qPrintable(QString::number(untilWindowMoves.count())));
}

void TestRedisState::lookupsInFlightAcrossInstances()
{
    Instances instances(m_server->address(), 3, limitsWith(2, 100));
    QTRY_VERIFY(instances.areUp());

    StartDecision first = decide(instances[0].budget);
    StartDecision second = decide(instances[1].budget);
    QCOMPARE(first.verdict, Verdict::Start);
    QCOMPARE(second.verdict, Verdict::Start);
    const StartDecision third = decide(instances[2].budget);
    QCOMPARE(third.verdict, Verdict::Wait);
    QCOMPARE(third.time, RedisStartBudget::busyRetry);

    first.permit.release();
    // release() may reach Redis later than it returns, so the test waits until one lease is left
    // before it asks for the slot.
    QTRY_COMPARE(run(instances[2].redis, {"ZCARD", leasesKey})->integer, 1);
    QCOMPARE(decide(instances[2].budget).verdict, Verdict::Start);
}

// A slot that comes free goes to the instance that has waited longest, not to the
// one whose lookup has just ended and that asks again at once.
void TestRedisState::waitingInstancesTakeTurns()
{
    Instances instances(m_server->address(), 2, limitsWith(1, 100));
    QTRY_VERIFY(instances.areUp());

    StartDecision running = decide(instances[0].budget);
    QCOMPARE(running.verdict, Verdict::Start);
    // This refusal gives instance 1 its place in the queue, and that place is what the refusal of
    // instance 0 below rests on.
    QCOMPARE(decide(instances[1].budget).verdict, Verdict::Wait);
    running.permit.release();
    // With no lease left the slot is surely free; the next Wait can then come only from the
    // other's turn.
    QTRY_COMPARE(run(instances[0].redis, {"ZCARD", leasesKey})->integer, 0);
    QCOMPARE(decide(instances[0].budget).verdict, Verdict::Wait);
    QCOMPARE(decide(instances[1].budget).verdict, Verdict::Start);
}

// An instance that stops asking, because its lookups have ended or it is gone,
// loses its turn.
void TestRedisState::aTurnNotTakenPasses()
{
    Instances instances(m_server->address(), 2, limitsWith(1, 100));
    QTRY_VERIFY(instances.areUp());

    StartDecision running = decide(instances[0].budget);
    QCOMPARE(decide(instances[1].budget).verdict, Verdict::Wait);
    running.permit.release();
    // Instance 1 does not ask again. Instance 0 may be refused while that turn lasts and must be
    // let in within five seconds.
    QCOMPARE(startWithin(instances[0].budget, 5s).verdict, Verdict::Start);
}

// An instance that dies holds its slots only until their leases run out.
void TestRedisState::leaseOfADeadInstanceExpires()
{
    ServicePolicy limits = limitsWith(2, 100);
    // Its leases end 2 s after they began.
    limits.lookupTimeout = 1s;
    Instance survivor(m_server->address(), limits);
    std::vector<StartPermit> unreleased;
    {
        Instance dying(m_server->address(), limits);
        QTRY_VERIFY(dying.redis.isUp() && survivor.redis.isUp());
        for (int i = 0; i < 2; ++i) {
            StartDecision decision = decide(dying.budget);
            QCOMPARE(decision.verdict, Verdict::Start);
            unreleased.push_back(std::move(decision.permit));
        }
    }
    QCOMPARE(decide(survivor.budget).verdict, Verdict::Wait);
    QCOMPARE(startWithin(survivor.budget, 5s).verdict, Verdict::Start);
}

void TestRedisState::backOffIsShared()
{
    Instances instances(m_server->address(), 2);
    QTRY_VERIFY(instances.areUp());
    Instance& throttled = instances[0];
    Instance& other = instances[1];

    throttled.budget.backOff(3s);
    // A shorter pause seen later does not end the longer one.
    throttled.budget.backOff(100ms);
    const StartDecision decision = decide(other.budget);
    QCOMPARE(decision.verdict, Verdict::BackedOff);
    // If the second call had won, at most 100 ms would be left. The lower bound of one second
    // leaves two seconds for a slow run.
    QVERIFY2(decision.time > 1s && decision.time <= 3s, qPrintable(QString::number(decision.time.count())));
    QCOMPARE(startWithin(other.budget, 6s).verdict, Verdict::Start);
}

// A throttle seen by one instance slows the host in the others as soon as they ask.
void TestRedisState::throttleIsShared()
{
    Instances instances(m_server->address(), 2, limitsWith(2, 100));
    QTRY_VERIFY(instances.areUp());
    Instance& throttled = instances[0];
    Instance& other = instances[1];
    QCOMPARE(other.budget.limit().inFlight, 2);

    throttled.budget.report(AdaptiveLimit::Outcome::Throttled);
    QTRY_COMPARE(run(other.redis, {"EXISTS", "avelin:host:{" + host.toUtf8() + "}:slowed"})->integer, 1);
    QCOMPARE(decide(other.budget).verdict, Verdict::Start);
    // Halved by the one throttle: 2 to 1 at a time, 100 to 50 starts. limit() changes with the
    // decision, which brings back what Redis knows.
    QCOMPARE(other.budget.limit().inFlight, 1);
    QCOMPARE(other.budget.limit().startsPerWindow, 50.0);
}

void TestRedisState::shareOfTheLimits_data()
{
    QTest::addColumn<int>("instances");
    QTest::addColumn<int>("inFlight");
    QTest::addColumn<int>("starts");
    QTest::addColumn<qint64>("window");

    // Two at a time and five a second for the host: together they keep to its rate.
    QTest::newRow("one") << 1 << 2 << 5 << qint64(1000);
    // 5 / 2 = 2.5 starts a second each; 2 whole starts are counted, so the window shrinks to 2 /
    // 2.5 s = 800 ms.
    QTest::newRow("two") << 2 << 1 << 2 << qint64(800);
    // 5 / 3 is counted as 1 start, in 1 / (5 / 3) s = 600 ms. The lookups at a time do not go
    // below one each, so three instances may have three.
    QTest::newRow("three") << 3 << 1 << 1 << qint64(600);
    QTest::newRow("five") << 5 << 1 << 1 << qint64(1000);
    QTest::newRow("six") << 6 << 1 << 1 << qint64(1200);
    // Below one start a second the window grows instead: 1 / (5 / 11) s = 2200 ms, and eleven
    // instances together make 11 / 2.2 = 5 starts a second.
    QTest::newRow("eleven") << 11 << 1 << 1 << qint64(2200);
}

void TestRedisState::shareOfTheLimits()
{
    QFETCH(int, instances);
    QFETCH(int, inFlight);
    QFETCH(int, starts);
    QFETCH(qint64, window);
    const HostLimit share = RedisStartBudget::shareOf(HostLimit{2, 5}, instances);
    QCOMPARE(share.inFlight, inFlight);
    QCOMPARE(share.startsCounted(), starts);
    QCOMPARE(share.windowFor(1s).count(), window);
}

void TestRedisState::redisGoneKeepsTheShare()
{
    Instance one(m_server->address(), ServicePolicy(), 3);
    QTRY_VERIFY(one.redis.isUp());
    m_server->kill();
    QTRY_VERIFY(!one.redis.isUp());

    StartDecision first = decide(one.budget);
    QCOMPARE(first.verdict, Verdict::Start);
    QCOMPARE(decide(one.budget).verdict, Verdict::Wait); // one at a time, one a second
    first.permit.release();
    QCOMPARE(startWithin(one.budget, 5s).verdict, Verdict::Start);
}

// What started while Redis was gone is unknown to Redis: it runs out under this
// instance's own share before the shared budget is used again.
void TestRedisState::sharedAgainOnceAloneHasEnded()
{
    const ServicePolicy limits = limitsWith(2, 100);
    Instance one(m_server->address(), limits, 2);
    QTRY_VERIFY(one.redis.isUp());
    m_server->kill();
    QTRY_VERIFY(!one.redis.isUp());
    StartDecision alone = decide(one.budget);
    QCOMPARE(alone.verdict, Verdict::Start);

    QVERIFY(m_server->start());
    QTRY_VERIFY_WITH_TIMEOUT(one.redis.isUp(), waitMs);
    QCOMPARE(decide(one.budget).verdict, Verdict::Wait);
    alone.permit.release();
    QTest::qWait(int((limits.startWindow + limits.arrivalMargin).count()));
    StartDecision shared = decide(one.budget);
    QCOMPARE(shared.verdict, Verdict::Start);
    QCOMPARE(run(one.redis, {"ZCARD", leasesKey})->integer, 1);
}

// Three instances, a cap of five: five starts in all, and an instance started later,
// as after a restart, finds the day full.
void TestRedisState::dayIsCountedAcrossInstances()
{
    Days days(m_server->address(), 4, 5, 3);
    QTRY_VERIFY(days.areUp());
    int starts = 0;
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < 3; ++i)
            starts += counted(days[i], 1);
    }
    QCOMPARE(starts, 5);
    const DayCount::Taken restarted = take(days[3]);
    QVERIFY(restarted && *restarted > 23h && *restarted <= 24h);
    RedisConnection& redis = *days.connections[0];
    QCOMPARE(run(redis, {"ZCARD", dayKey})->integer, 5);
    const qint64 expiry = run(redis, {"PTTL", dayKey})->integer;
    QVERIFY2(expiry > 23 * 3600 * 1000 && expiry <= 24 * 3600 * 1000, qPrintable(QString::number(expiry)));
}

void TestRedisState::shareOfTheDay_data()
{
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("seen");
    QTest::addColumn<int>("instances");
    QTest::addColumn<int>("share");

    QTest::newRow("Nominet's, three instances, nothing seen") << 1000 << 0 << 3 << 333;
    QTest::newRow("a day half used") << 1000 << 500 << 2 << 250;
    QTest::newRow("a day almost used") << 1000 << 998 << 3 << 0;
    QTest::newRow("more instances than starts") << 2 << 0 << 3 << 0;
    QTest::newRow("one instance") << 5 << 1 << 1 << 4;
    QTest::newRow("more seen than the cap") << 5 << 7 << 1 << 0;
}

void TestRedisState::shareOfTheDay()
{
    QFETCH(int, cap);
    QFETCH(int, seen);
    QFETCH(int, instances);
    QTEST(RedisDayCount::shareOf(cap, seen, instances), "share");
}

// Redis gone (it hangs, and keeps its data): each of three takes its share of what
// it last saw left of nine, and asks again within a minute; back, Redis learns of
// them all, and the day is full.
void TestRedisState::dayWhileRedisIsGone()
{
    Days days(m_server->address(), 3, 9, 3);
    QTRY_VERIFY(days.areUp());
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(counted(days[i], 1), 1);
    // A hung Redis is seen by a command that gets no reply.
    m_server->pause();
    for (const auto& connection : days.connections)
        QVERIFY(!run(*connection, {"PING"}));
    QVERIFY(days.areUp(false));

    // They saw one, two and three of nine made: two each of the six left.
    int alone = 0;
    for (size_t i = 0; i < 3; ++i)
        alone += counted(days[i], 3);
    QCOMPARE(alone, 6);
    const DayCount::Taken refused = take(days[0]);
    QVERIFY(refused && *refused <= RedisDayCount::aloneRetry);

    m_server->resume();
    QTRY_VERIFY_WITH_TIMEOUT(days.areUp(), waitMs);
    QTRY_COMPARE(run(*days.connections[0], {"ZCARD", dayKey})->integer, 9);
    QVERIFY(take(days[1]).has_value());
}

QTEST_GUILESS_MAIN(TestRedisState)
#include "tst_redisstate.moc"
