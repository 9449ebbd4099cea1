#pragma once

#include "contract/Answer.h"
#include "contract/RegistrationDetails.h"
#include "core/DeadlineQueue.h"

#include <QObject>

#include <chrono>
#include <optional>

// One question to one registry server about one name. It ends exactly once: with
// the server's answer, or with Unknown when the server fails, the deadline passes
// or the lookup is abandoned; then failure() says why, unless it was only withdrawn.
class Lookup : public QObject
{
    Q_OBJECT

public:
    // The timeout runs from the start, when the question is sent: a lookup that
    // waited for the host's turn gets its whole time at the server all the same.
    Lookup(QString name, DeadlineQueue& deadlines, std::chrono::milliseconds timeout,
           QObject* parent = nullptr);

    QString name() const { return m_name; }
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    void start();
    // Ends the lookup as Unknown unless it has started within limit; waiting has a
    // bound of its own, set by whoever holds it waiting. A later call replaces it.
    void waitAtMost(std::chrono::milliseconds limit);
    // Ends the lookup as Unknown if it is still open. failure says why, in German;
    // empty when nothing failed and the lookup is only no longer wanted.
    void abandon(const QString& failure = QString());
    // What went wrong at the server ("Verbindung abgelehnt", "HTTP 500"), or why the
    // lookup never got to it, without its host; empty while the lookup is open, after
    // an answer, and when it was only withdrawn.
    QString failure() const { return m_failure; }
    // What the server's reply said of the registration, once it answered Registered;
    // empty otherwise, and when the reply said nothing more.
    const RegistrationDetails& details() const { return m_details; }

signals:
    // Its turn has come: the question goes to the server now.
    void started();
    // Free, Registered or Unknown.
    void finished(Answer answer);
    // The server asked to be left alone, for retryAfter when it said how long.
    void throttled(std::optional<std::chrono::seconds> retryAfter);
    // The server refused the connection, as a host does that has stopped taking us.
    void refused();
    // The server takes no more questions from us until its day ends, restOfDay from now.
    void overDailyLimit(std::chrono::milliseconds restOfDay);

protected:
    virtual void send() = 0;
    // Drops the question without a word; the caller ends the lookup.
    virtual void stop() = 0;
    void finish(Answer answer, const QString& failure = QString());
    void finishRegistered(RegistrationDetails details);

private:
    QString m_name;
    DeadlineQueue& m_deadlines;
    std::chrono::milliseconds m_timeout;
    QString m_failure;
    RegistrationDetails m_details;
    // For the wait until the start, then for the answer.
    DeadlineQueue::Deadline m_deadline;
    bool m_started = false;
    bool m_finished = false;
};
