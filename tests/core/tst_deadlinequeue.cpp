/*
 * Checks when DeadlineQueue runs the callbacks it is given and when it drops them. schedule()
 * returns a handle that owns its deadline: letting go of the handle cancels it, so the tests keep
 * handles in variables even where they never look at them again. Callbacks add names to an Ended,
 * whose list shows their order and number. Three tests wait in the event loop; one calls
 * expireEarliest() and does not wait.
 */
#include "core/DeadlineQueue.h"

#include <QTest>

using namespace std::chrono_literals;

// Records which deadlines ended, in order.
struct Ended
{
    std::function<void()> as(const QString& name)
    {
        // The callback points back to this object, so an Ended must stay in place until its
        // deadlines have ended or been dropped.
        return [this, name] { names.append(name); };
    }

    QStringList names;
};

class TestDeadlineQueue : public QObject
{
    Q_OBJECT

private slots:
    void deadlinesEndInTheOrderTheyFallDue();
    void droppedDeadlineNeverEnds();
    void earliestEndsAtOnceWhenAsked();
    void endingDeadlineMayScheduleAnother();
};

void TestDeadlineQueue::deadlinesEndInTheOrderTheyFallDue()
{
    DeadlineQueue queue;
    Ended ended;
    const auto late = queue.schedule(60ms, ended.as(QStringLiteral("late")));
    const auto early = queue.schedule(20ms, ended.as(QStringLiteral("early")));
    const auto middle = queue.schedule(40ms, ended.as(QStringLiteral("middle")));
    const auto alsoMiddle = queue.schedule(40ms, ended.as(QStringLiteral("also middle")));
    QTRY_COMPARE(ended.names.size(), 4);
    QCOMPARE(ended.names, (QStringList{QStringLiteral("early"), QStringLiteral("middle"),
                                       QStringLiteral("also middle"), QStringLiteral("late")}));
    QVERIFY(!late.isPending());
}

void TestDeadlineQueue::droppedDeadlineNeverEnds()
{
    DeadlineQueue queue;
    Ended ended;
    DeadlineQueue::Deadline cancelled = queue.schedule(10ms, ended.as(QStringLiteral("cancelled")));
    cancelled.cancel();
    { const auto outOfScope = queue.schedule(10ms, ended.as(QStringLiteral("out of scope"))); }
    DeadlineQueue::Deadline replaced = queue.schedule(10ms, ended.as(QStringLiteral("replaced")));
    // The replacement falls due last, so by then the 10 ms deadlines would have run too; its name
    // alone in the list shows that all three were dropped.
    replaced = queue.schedule(30ms, ended.as(QStringLiteral("replacement")));
    QVERIFY(replaced.isPending());
    QTRY_COMPARE(ended.names, QStringList{QStringLiteral("replacement")});
}

void TestDeadlineQueue::earliestEndsAtOnceWhenAsked()
{
    DeadlineQueue queue;
    Ended ended;
    // These times never pass during the test, so only expireEarliest() can run the callbacks, and
    // it must do so before it returns. The later one is scheduled first to show that due time
    // decides.
    const auto later = queue.schedule(2h, ended.as(QStringLiteral("later")));
    const auto soon = queue.schedule(1h, ended.as(QStringLiteral("soon")));
    QVERIFY(queue.expireEarliest());
    QCOMPARE(ended.names, QStringList{QStringLiteral("soon")});
    QVERIFY(!soon.isPending());
    QVERIFY(later.isPending());
    QVERIFY(queue.expireEarliest());
    QVERIFY(!queue.expireEarliest());
    QCOMPARE(ended.names, (QStringList{QStringLiteral("soon"), QStringLiteral("later")}));
}

void TestDeadlineQueue::endingDeadlineMayScheduleAnother()
{
    DeadlineQueue queue;
    Ended ended;
    DeadlineQueue::Deadline next;
    const auto first = queue.schedule(10ms, [&] {
        ended.names.append(QStringLiteral("first"));
        // Assigned while the first deadline is still ending, so the queue must accept schedule()
        // from inside a callback.
        next = queue.schedule(10ms, ended.as(QStringLiteral("next")));
    });
    QTRY_COMPARE(ended.names, (QStringList{QStringLiteral("first"), QStringLiteral("next")}));
}

QTEST_GUILESS_MAIN(TestDeadlineQueue)
#include "tst_deadlinequeue.moc"
