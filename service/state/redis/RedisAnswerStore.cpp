#include "service/state/redis/RedisAnswerStore.h"
#include "service/state/redis/RedisConnection.h"
#include "service/state/redis/RedisKeys.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>

#include <memory>

namespace {

const QByteArray freeText = QByteArrayLiteral("free");
const QByteArray registeredText = QByteArrayLiteral("registered");

QByteArray signature(const QByteArray& secret, const QByteArray& key, const QByteArray& answer,
                     const QByteArray& writtenAt)
{
    return QMessageAuthenticationCode::hash(key + '\n' + answer + '\n' + writtenAt, secret,
                                            QCryptographicHash::Sha256)
        .toHex();
}

// Takes as long whatever differs: how much of a forged signature is right stays unseen.
bool sameSignature(const QByteArray& one, const QByteArray& other)
{
    if (one.size() != other.size())
        return false;
    char difference = 0;
    for (qsizetype i = 0; i < one.size(); ++i)
        difference |= char(one[i] ^ other[i]);
    return difference == 0;
}

} // namespace

RedisAnswerStore::RedisAnswerStore(RedisConnection& redis, const ServicePolicy& limits, QByteArray secret,
                                   QByteArray registries)
    : m_redis(redis), m_limits(limits), m_secret(std::move(secret)), m_registries(std::move(registries)),
      m_own(limits)
{
}

QByteArray RedisAnswerStore::signedValue(const QByteArray& secret, const QByteArray& key, Answer answer,
                                         qint64 writtenAt)
{
    const QByteArray text = answer == Answer::Free ? freeText : registeredText;
    const QByteArray written = QByteArray::number(writtenAt);
    return text + ' ' + written + ' ' + signature(secret, key, text, written);
}

void RedisAnswerStore::find(const QString& name, std::function<void(std::optional<Answer>)> found)
{
    if (const std::optional<Answer> own = m_own.keptHere(name)) {
        found(own);
        return;
    }
    if (m_secret.isEmpty()) {
        found(std::nullopt);
        return;
    }
    // Whatever goes wrong, nothing is kept: the registry is asked, and a failing
    // Redis can never turn into an answer. The two replies come in this order.
    const QByteArray key = RedisKeys::answer(m_registries, name);
    auto value = std::make_shared<QByteArray>();
    m_redis.command({QByteArrayLiteral("GET"), key}, this, [value](const Result<RedisReply>& reply) {
        if (reply)
            *value = reply->text;
    });
    m_redis.command({QByteArrayLiteral("PTTL"), key}, this,
                    [this, key, value, found = std::move(found)](const Result<RedisReply>& reply) {
                        found(reply ? believed(key, *value, reply->integer) : std::nullopt);
                    });
}

void RedisAnswerStore::insert(const QString& name, Answer answer)
{
    const std::optional<std::chrono::milliseconds> keepTime = AnswerStore::keepTime(answer, m_limits);
    if (keepTime)
        insert(name, answer, *keepTime);
}

void RedisAnswerStore::insert(const QString& name, Answer answer, std::chrono::milliseconds atMost)
{
    const std::optional<std::chrono::milliseconds> keepTime = AnswerStore::keepTime(answer, m_limits);
    // Redis takes no expiry of nothing; an answer that holds no time is not kept.
    if (!keepTime || atMost <= std::chrono::milliseconds(0))
        return;
    m_own.insert(name, answer, atMost);
    if (m_secret.isEmpty())
        return;
    // Never beyond the answer's own time: believed() refuses a longer expiry.
    const std::chrono::milliseconds lifetime = std::min(atMost, *keepTime);
    const QByteArray key = RedisKeys::answer(m_registries, name);
    m_redis.command({QByteArrayLiteral("SET"), key,
                     signedValue(m_secret, key, answer, QDateTime::currentMSecsSinceEpoch()), QByteArrayLiteral("PX"),
                     QByteArray::number(lifetime.count())},
                    this, [](const Result<RedisReply>&) {});
}

void RedisAnswerStore::remove(const QString& name)
{
    m_own.remove(name);
    if (!m_secret.isEmpty())
        m_redis.command({QByteArrayLiteral("DEL"), RedisKeys::answer(m_registries, name)}, this,
                        [](const Result<RedisReply>&) {});
}

void RedisAnswerStore::serversChanged(const QByteArray& registries, const QSet<QString>& movedTlds)
{
    // Lookups under way write under the new digest too: what they were asked under
    // the old servers' is no worse than what is already kept here until it expires.
    m_registries = registries;
    m_own.serversChanged(registries, movedTlds);
}

std::optional<Answer> RedisAnswerStore::believed(const QByteArray& key, const QByteArray& value,
                                                 qint64 timeToLive) const
{
    const QByteArrayList parts = value.split(' ');
    if (parts.size() != 3 || (parts[0] != freeText && parts[0] != registeredText))
        return std::nullopt;
    const Answer answer = parts[0] == freeText ? Answer::Free : Answer::Registered;
    const qint64 longest = AnswerStore::keepTime(answer, m_limits)->count();
    // No expiry (-1), or one beyond what this answer may live, is not ours.
    if (timeToLive <= 0 || timeToLive > longest)
        return std::nullopt;
    bool isNumber = false;
    const qint64 writtenAt = parts[1].toLongLong(&isNumber);
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - writtenAt;
    if (!isNumber || age < -clockSkew.count() || age >= longest)
        return std::nullopt;
    if (!sameSignature(parts[2], signature(m_secret, key, parts[0], parts[1])))
        return std::nullopt;
    return answer;
}
