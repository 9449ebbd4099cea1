#include "core/DeadlineQueue.h"

DeadlineQueue::Deadline::Deadline(Deadline&& other) noexcept
    : m_queue(std::exchange(other.m_queue, nullptr)), m_key(other.m_key)
{
}

DeadlineQueue::Deadline& DeadlineQueue::Deadline::operator=(Deadline&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_queue = std::exchange(other.m_queue, nullptr);
        m_key = other.m_key;
    }
    return *this;
}

void DeadlineQueue::Deadline::cancel()
{
    // The timer stays armed: should it fire for a deadline that is gone, it finds
    // nothing due and is armed for the next one. That costs one wake-up now and then
    // instead of a timer operation on every cancel.
    if (m_queue)
        std::exchange(m_queue, nullptr)->m_entries.erase(m_key);
}

bool DeadlineQueue::Deadline::isPending() const
{
    return m_queue && m_queue->m_entries.count(m_key) > 0;
}

DeadlineQueue::DeadlineQueue(QObject* parent) : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DeadlineQueue::expireDue);
}

DeadlineQueue::Deadline DeadlineQueue::schedule(std::chrono::milliseconds after,
                                                std::function<void()> expired)
{
    const Key key{m_clock.elapsed() + after.count(), m_scheduled++};
    m_entries.emplace(key, std::move(expired));
    arm();
    return Deadline(this, key);
}

bool DeadlineQueue::expireEarliest()
{
    if (m_entries.empty())
        return false;
    // Taken out before it runs: what it does may schedule or cancel others.
    auto entry = m_entries.extract(m_entries.begin());
    entry.mapped()();
    return true;
}

void DeadlineQueue::expireDue()
{
    const qint64 now = m_clock.elapsed();
    while (!m_entries.empty() && m_entries.begin()->first.first <= now)
        expireEarliest();
    arm();
}

void DeadlineQueue::arm()
{
    if (m_entries.empty())
        return;
    const qint64 earliest = m_entries.begin()->first.first;
    // Deadlines mostly come in the order they fall due, so the timer is seldom moved.
    if (m_timer.isActive() && m_armedFor <= earliest)
        return;
    m_armedFor = earliest;
    m_timer.start(std::chrono::milliseconds(std::max<qint64>(0, earliest - m_clock.elapsed())));
}
