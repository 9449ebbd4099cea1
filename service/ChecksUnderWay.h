#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

// The checks read and not yet answered. A service that stops answers each one: with
// its registry's answer while that comes in time, and after that all at once, so
// that no client is left with a closed connection and no access-log line.
class ChecksUnderWay
{
public:
    using Done = std::function<void(Answer, AnswerSource, const QString& reason)>;

    ChecksUnderWay();

    // The check's own done, which answers it once: whatever comes after its first
    // answer is dropped. It may outlive this, and then does nothing.
    Done add(Done done);
    int count() const { return int(m_open->size()); }
    // Every check still under way, with this answer.
    void answerAll(Answer answer, AnswerSource source, const QString& reason);

private:
    using Open = std::map<quint64, Done>;

    std::shared_ptr<Open> m_open;
    quint64 m_next = 0;
};
