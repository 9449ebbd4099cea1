#include "net/QueuedCall.h"
#include "net/SocketWatch.h"

#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

using Direction = SocketWatch::Direction;

namespace {

// Two connected sockets: what is written into one is ready to read on the other.
struct SocketPair
{
    int ends[2] = {-1, -1};

    SocketPair() { QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0); }
    ~SocketPair()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    void send() const { QCOMPARE(::write(ends[1], "x", 1), 1); }
};

} // namespace

class TestSocketWatch : public QObject
{
    Q_OBJECT

private slots:
    void wantedIsWatched_data();
    void wantedIsWatched();
    void queuedCallComesOnceFromTheLoop();
};

void TestSocketWatch::wantedIsWatched_data()
{
    QTest::addColumn<SocketWatch::Directions>("first");
    QTest::addColumn<SocketWatch::Directions>("then"); // both wanted before apply()
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QList<Direction>>("ready");

    const SocketWatch::Directions none;
    QTest::newRow("read, with data") << none << SocketWatch::Directions(Direction::Read) << true
                                     << QList{Direction::Read};
    QTest::newRow("write") << none << SocketWatch::Directions(Direction::Write) << false
                           << QList{Direction::Write};
    QTest::newRow("read, nothing sent") << none << SocketWatch::Directions(Direction::Read) << false
                                        << QList<Direction>{};
    // As libcurl does with a kept connection: let go of and taken up again in one call.
    QTest::newRow("let go of and taken up again")
        << SocketWatch::Directions(Direction::Read) << none << true << QList<Direction>{};
    QTest::newRow("nothing") << none << none << true << QList<Direction>{};
}

void TestSocketWatch::wantedIsWatched()
{
    QFETCH(SocketWatch::Directions, first);
    QFETCH(SocketWatch::Directions, then);
    QFETCH(bool, sent);
    QFETCH(QList<Direction>, ready);

    SocketPair pair;
    QList<Direction> told;
    SocketWatch watch([&told](qintptr, Direction direction) { told.append(direction); });
    watch.want(pair.ends[0], first);
    watch.want(pair.ends[0], then);
    QCOMPARE(watch.wanted(pair.ends[0]), then);
    watch.apply();
    if (sent)
        pair.send();
    if (ready.isEmpty()) {
        // Nothing may come: a few turns of the event loop show that nothing did.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QVERIFY(told.isEmpty());
        return;
    }
    QTRY_VERIFY(!told.isEmpty());
    QCOMPARE(told.first(), ready.first());
    // Watched no more once wanted for nothing: the data still there is not told again.
    watch.want(pair.ends[0], {});
    watch.apply();
    told.clear();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QVERIFY(told.isEmpty());
}

void TestSocketWatch::queuedCallComesOnceFromTheLoop()
{
    QObject context;
    int calls = 0;
    QueuedCall call(&context, [&calls] { ++calls; });
    call.ask();
    call.ask();
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
    call.ask();
    QTRY_COMPARE(calls, 2);
}

QTEST_GUILESS_MAIN(TestSocketWatch)
#include "tst_socketwatch.moc"
