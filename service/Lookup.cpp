/*
 * Ends each lookup once, by answer, abandonment or deadline, whichever comes first; later ends are
 * ignored. The deadline runs from construction, so time spent queued before start() counts against
 * it.
 */
#include "service/Lookup.h"

Lookup::Lookup(QString name, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_name(std::move(name))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &Lookup::abandon);
    m_deadline.start(timeout);
}

void Lookup::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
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
    m_deadline.stop();
    emit finished(answer);
}
