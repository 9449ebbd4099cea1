#pragma once

#include "contract/Answer.h"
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
    // The deadline runs from here, so that time spent waiting for the host's
    // turn counts as well and no check waits longer than this.
    Lookup(QString name, DeadlineQueue& deadlines, std::chrono::milliseconds timeout,
           QObject* parent = nullptr);

    QString name() const { return m_name; }
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    void start();
    // Ends the lookup as Unknown if it is still open. failure says why, in German;
    // empty when nothing failed and the lookup is only no longer wanted.
    void abandon(const QString& failure = QString());
    // What went wrong at the server ("Verbindung abgelehnt", "HTTP 500"), or why the
    // lookup never got to it, without its host; empty while the lookup is open, after
    // an answer, and when it was only withdrawn.
    QString failure() const { return m_failure; }

signals:
    // Its turn has come: the question goes to the server now.
    void started();
    // Free, Registered or Unknown.
    void finished(Answer answer);
    // The server asked to be left alone, for retryAfter when it said how long.
    void throttled(std::optional<std::chrono::seconds> retryAfter);

protected:
    virtual void send() = 0;
    // Drops the question without a word; the caller ends the lookup.
    virtual void stop() = 0;
    void finish(Answer answer, const QString& failure = QString());

private:
    // Why the deadline ended it: no answer in time, or no turn at the host in time.
    QString timeoutText() const;

    QString m_name;
    std::chrono::milliseconds m_timeout;
    QString m_failure;
    DeadlineQueue::Deadline m_deadline;
    bool m_started = false;
    bool m_finished = false;
};
