/*
 * An AnswerStore that guards a single AnswerCache with a mutex and times it by its own clock.
 */
#pragma once

#include "service/state/AnswerCache.h"
#include "service/state/AnswerStore.h"
#include "service/gate/ServicePolicy.h"

#include <QElapsedTimer>
#include <QMutex>

// The answers kept in this process's memory.
class LocalAnswerStore : public AnswerStore
{
public:
    explicit LocalAnswerStore(const ServicePolicy& limits);

    void find(const QString& name, std::function<void(std::optional<Answer>)> found) override;
    void insert(const QString& name, Answer answer) override;
    void insert(const QString& name, Answer answer, std::chrono::milliseconds lifetime) override;
    void remove(const QString& name) override;
    void serversChanged(const QByteArray& registries, const QSet<QString>& movedTlds) override;
    // Needs no lock: the cache sets this pointer once, at construction, and never replaces it.
    std::shared_ptr<const CacheUsage> usage() const override { return m_cache.usage(); }

    // Not const, because a lookup moves the name in the order of use and drops it when expired.
    std::optional<Answer> keptHere(const QString& name) override;

private:
    // The service's threads all read it.
    QMutex m_lock;
    AnswerCache m_cache;
    // Expiry times are counted from its start, so it must not be restarted while answers are kept.
    QElapsedTimer m_clock;
};
