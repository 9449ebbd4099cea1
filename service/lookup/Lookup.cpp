#include "service/lookup/Lookup.h"

Lookup::Lookup(QString name, DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent),
      m_name(std::move(name)),
      m_timeout(timeout),
      m_deadline(deadlines.schedule(timeout, [this] { abandon(timeoutText()); }))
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

void Lookup::abandon(const QString& failure)
{
    if (m_finished)
        return;
    if (m_started)
        stop();
    finish(Answer::Unknown, failure);
}

void Lookup::finish(Answer answer, const QString& failure)
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.cancel();
    if (answer == Answer::Unknown)
        m_failure = failure;
    emit finished(answer);
}

QString Lookup::timeoutText() const
{
    const qint64 ms = m_timeout.count();
    const QString time = ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
    // Not started: the host's limits held it back the whole time.
    return m_started ? QStringLiteral("keine Antwort nach %1").arg(time)
                     : QStringLiteral("nach %1 noch nicht an der Reihe").arg(time);
}
