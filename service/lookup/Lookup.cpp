#include "service/lookup/Lookup.h"

Lookup::Lookup(QString name, DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_deadlines(deadlines), m_timeout(timeout)
{
}

void Lookup::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    m_deadline = m_deadlines.schedule(m_timeout, [this] { abandon(); });
    send();
}

void Lookup::waitAtMost(std::chrono::milliseconds limit)
{
    if (!m_started && !m_finished)
        m_deadline = m_deadlines.schedule(limit, [this] { abandon(); });
}

void Lookup::abandon()
{
    if (m_finished)
        return;
    if (m_started)
        stop();
    finish(Answer::Unknown);
}

void Lookup::finish(Answer answer)
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.cancel();
    emit finished(answer);
}
