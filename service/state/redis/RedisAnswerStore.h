#pragma once

#include "service/state/LocalAnswerStore.h"

#include <QObject>

class RedisConnection;

// The answers every instance of the service sees, kept in Redis with the same
// lifetimes as key expiry. This instance's own answers are kept in its memory as
// well, and while Redis is gone they are all it has.
//
// Anyone who can reach Redis can write to it, so a shared answer is believed only
// with its proof of origin and age: under the key of the same registry servers,
// signed with the instances' common secret (HMAC-SHA256) together with its key
// and the time it was written, neither older than its lifetime nor kept longer.
// Without a secret, nothing is shared.
class RedisAnswerStore : public QObject, public AnswerStore
{
    Q_OBJECT

public:
    // registries: RegistryRoutes::fingerprint().
    RedisAnswerStore(RedisConnection& redis, const ServicePolicy& limits, QByteArray secret, QByteArray registries);

    void find(const QString& name, std::function<void(std::optional<Answer>)> found) override;
    void insert(const QString& name, Answer answer) override;
    void insert(const QString& name, Answer answer, std::chrono::milliseconds lifetime) override;
    void remove(const QString& name) override;
    void serversChanged(const QByteArray& registries, const QSet<QString>& movedTlds) override;
    std::optional<Answer> keptHere(const QString& name) override { return m_own.keptHere(name); }
    std::shared_ptr<const CacheUsage> usage() const override { return m_own.usage(); }

    // "free WRITTEN SIGNATURE": WRITTEN in milliseconds since the epoch, SIGNATURE
    // over the key, the answer and WRITTEN.
    static QByteArray signedValue(const QByteArray& secret, const QByteArray& key, Answer answer, qint64 writtenAt);
    // Instances' clocks differ a little: an answer written this much "later" than
    // now still counts.
    static constexpr std::chrono::milliseconds clockSkew{5000};

private:
    // The answer in value, when it is signed as it must be and has lived, and is
    // left to live, no longer than its lifetime.
    std::optional<Answer> believed(const QByteArray& key, const QByteArray& value, qint64 timeToLive) const;

    RedisConnection& m_redis;
    ServicePolicy m_limits;
    QByteArray m_secret;
    QByteArray m_registries;
    LocalAnswerStore m_own;
};
