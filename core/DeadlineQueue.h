#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <utility>

// Many deadlines on one timer. Each waiting thing says when its wait must end, and
// the timer is armed for the earliest of them only: adding or dropping a deadline is
// one map operation however many are waiting, where a timer of its own for each made
// every stop a search through all the others.
class DeadlineQueue : public QObject
{
    Q_OBJECT

    // When it is due, then the order of scheduling: deadlines due at once end in turn.
    using Key = std::pair<qint64, quint64>;

public:
    // One scheduled deadline. Dropping it, or letting it go out of scope, takes the
    // deadline back; it must not outlive its queue.
    class Deadline
    {
    public:
        Deadline() = default;
        Deadline(Deadline&& other) noexcept;
        Deadline& operator=(Deadline&& other) noexcept;
        ~Deadline() { cancel(); }

        void cancel();
        bool isPending() const;

    private:
        friend class DeadlineQueue;
        Deadline(DeadlineQueue* queue, Key key) : m_queue(queue), m_key(key) {}

        DeadlineQueue* m_queue = nullptr;
        Key m_key{};
    };

    explicit DeadlineQueue(QObject* parent = nullptr);

    // expired runs once, from the event loop, when after has passed, unless the
    // Deadline is dropped first.
    [[nodiscard]] Deadline schedule(std::chrono::milliseconds after, std::function<void()> expired);
    // Ends the earliest deadline now, as if it were due; false when none is waiting.
    bool expireEarliest();

private:
    void expireDue();
    void arm();

    std::map<Key, std::function<void()>> m_entries;
    QElapsedTimer m_clock;
    QTimer m_timer;
    quint64 m_scheduled = 0;
    qint64 m_armedFor = 0;
};
