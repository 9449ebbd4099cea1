#include "service/state/redis/RedisAnswerStore.h"
#include "service/state/redis/RedisConnection.h"
#include "service/state/redis/RedisKeys.h"

namespace {

const QByteArray freeText = QByteArrayLiteral("free");
const QByteArray registeredText = QByteArrayLiteral("registered");

} // namespace

RedisAnswerStore::RedisAnswerStore(RedisConnection& redis, const ServiceLimits& limits)
    : m_redis(redis), m_limits(limits), m_own(limits)
{
}

void RedisAnswerStore::find(const QString& name, std::function<void(std::optional<Answer>)> found)
{
    if (const std::optional<Answer> own = m_own.find(name)) {
        found(own);
        return;
    }
    // Whatever goes wrong, nothing is kept: the registry is asked, and a failing
    // Redis can never turn into an answer.
    m_redis.command({QByteArrayLiteral("GET"), RedisKeys::answer(name)}, this,
                    [found = std::move(found)](const Result<RedisReply>& reply) {
                        if (reply && reply->text == freeText)
                            found(Answer::Free);
                        else if (reply && reply->text == registeredText)
                            found(Answer::Registered);
                        else
                            found(std::nullopt);
                    });
}

void RedisAnswerStore::insert(const QString& name, Answer answer)
{
    insert(name, answer, answer == Answer::Free ? m_limits.freeCacheTime : m_limits.registeredCacheTime);
}

void RedisAnswerStore::insert(const QString& name, Answer answer, std::chrono::milliseconds atMost)
{
    // Redis takes no expiry of nothing; an answer that holds no time is not kept.
    if ((answer != Answer::Free && answer != Answer::Registered) || atMost <= std::chrono::milliseconds(0))
        return;
    m_own.insert(name, answer, atMost);
    const bool isFree = answer == Answer::Free;
    const std::chrono::milliseconds lifetime =
        std::min(atMost, isFree ? m_limits.freeCacheTime : m_limits.registeredCacheTime);
    m_redis.command({QByteArrayLiteral("SET"), RedisKeys::answer(name), isFree ? freeText : registeredText,
                     QByteArrayLiteral("PX"), QByteArray::number(lifetime.count())},
                    this, [](const Result<RedisReply>&) {});
}
