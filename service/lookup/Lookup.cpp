#include "service/lookup/Lookup.h"

Lookup::Lookup(QString name, DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_deadline(deadlines.schedule(timeout, [this] { abandon(); }))
{
}

void Lookup::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    emit started();
    send();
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
