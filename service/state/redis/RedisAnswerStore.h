#pragma once

#include "service/state/LocalAnswerStore.h"

#include <QObject>

class RedisConnection;

// The answers every instance of the service sees, kept in Redis with the same
// lifetimes as key expiry. This instance's own answers are kept in its memory as
// well, and while Redis is gone they are all it has.
class RedisAnswerStore : public QObject, public AnswerStore
{
    Q_OBJECT

public:
    RedisAnswerStore(RedisConnection& redis, const ServiceLimits& limits);

    void find(const QString& name, std::function<void(std::optional<Answer>)> found) override;
    void insert(const QString& name, Answer answer) override;
    void insert(const QString& name, Answer answer, std::chrono::milliseconds lifetime) override;

private:
    RedisConnection& m_redis;
    ServiceLimits m_limits;
    LocalAnswerStore m_own;
};
