#pragma once

#include "contract/Answer.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// Registry answers kept for a while, so that a wildcard run or a list checked
// twice does not ask the registry twice. Times are milliseconds on the caller's
// monotonic clock.
class AnswerCache
{
public:
    AnswerCache(std::chrono::milliseconds freeTime, std::chrono::milliseconds registeredTime);

    // Only Free and Registered are kept: "cannot tell" is worth asking again. For
    // their own time, or for atMost when that is shorter.
    void insert(const QString& name, Answer answer, qint64 now,
                std::optional<std::chrono::milliseconds> atMost = std::nullopt);
    std::optional<Answer> find(const QString& name, qint64 now);

private:
    struct Entry
    {
        Answer answer;
        qint64 expires;
    };

    void dropExpired(qint64 now);

    qint64 m_freeTime;
    qint64 m_registeredTime;
    QHash<QString, Entry> m_entries;
    qsizetype m_sweepAt;
};
