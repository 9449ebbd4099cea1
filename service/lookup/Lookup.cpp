/*
 * Takes one question from waiting through started to finished, with m_finished as the gate that
 * lets finished() go out only once. Subclasses do the talking in send and stop, and both time
 * limits, for the turn and for the answer, end in abandon.
 */
#include "service/lookup/Lookup.h"
#include "core/DurationText.h"

Lookup::Lookup(QString name, DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_deadlines(deadlines), m_timeout(timeout)
{
}

void Lookup::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    m_deadline = m_deadlines.schedule(m_timeout, [this] {
        abandon(QStringLiteral("keine Antwort nach %1").arg(durationText(m_timeout)));
    });
    emit started();
    send();
}

void Lookup::waitAtMost(std::chrono::milliseconds limit)
{
    // The host's limits held it back the whole time.
    if (!m_started && !m_finished)
        m_deadline = m_deadlines.schedule(limit, [this, limit] {
            abandon(QStringLiteral("nach %1 noch nicht an der Reihe").arg(durationText(limit)));
        });
}

void Lookup::abandon(const QString& failure)
{
    if (m_finished)
        return;
    // A lookup that never started has sent nothing, so there is nothing to drop.
    if (m_started)
        stop();
    finish(Answer::Unknown, failure);
}

void Lookup::finishRegistered(RegistrationDetails details)
{
    if (m_finished)
        return;
    // Stored before finish(), as whoever hears its signal may read details() at once.
    m_details = std::move(details);
    finish(Answer::Registered);
}

void Lookup::finish(Answer answer, const QString& failure)
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls abandon() or start() returns without effect.
    m_finished = true;
    m_deadline.cancel();
    if (answer == Answer::Unknown)
        m_failure = failure;
    emit finished(answer);
}
