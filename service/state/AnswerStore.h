#pragma once

#include "contract/Answer.h"
#include "service/gate/ServicePolicy.h"
#include "service/monitoring/CacheUsage.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Where the registries' answers are kept for a while, so that a wildcard run or a
// list checked twice does not ask the registry twice: in this process, or shared
// by several instances of the service.
class AnswerStore
{
public:
    virtual ~AnswerStore() = default;

    // found gets Free or Registered while the answer is kept, nullopt otherwise:
    // a store that cannot be read has nothing kept. found may be called before
    // find returns.
    virtual void find(const QString& name, std::function<void(std::optional<Answer>)> found) = 0;
    // Only Free and Registered are kept, each for its own time (keepTime).
    virtual void insert(const QString& name, Answer answer) = 0;

    // The same for at most lifetime: an answer that holds no longer, as a DNS record's TTL.
    virtual void insert(const QString& name, Answer answer, std::chrono::milliseconds lifetime) = 0;
    // Keeps no answer for the name any more: its evidence has turned out unsound.
    virtual void remove(const QString& name) = 0;
    // Other servers are asked from now on: answers are shared only under the new
    // servers' digest (StateBackend::answerStore), and those kept of names under the
    // TLDs whose servers have moved are dropped, as the old servers' word.
    virtual void serversChanged(const QByteArray& registries, const QSet<QString>& movedTlds) = 0;
    // The answer kept in this process's memory, from any thread, without waiting;
    // nullopt when it has none.
    virtual std::optional<Answer> keptHere(const QString& name) = 0;
    // How full this process's own cache of them is.
    virtual std::shared_ptr<const CacheUsage> usage() const = 0;

    // How long an answer is kept; not at all unless Free or Registered: "cannot tell"
    // is worth asking again.
    static std::optional<std::chrono::milliseconds> keepTime(Answer answer, const ServicePolicy& limits)
    {
        if (answer == Answer::Free)
            return limits.freeCacheTime;
        if (answer == Answer::Registered)
            return limits.registeredCacheTime;
        return std::nullopt;
    }
};
