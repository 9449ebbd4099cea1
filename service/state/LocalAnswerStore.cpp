#include "service/state/LocalAnswerStore.h"

LocalAnswerStore::LocalAnswerStore(const ServiceLimits& limits)
    : m_cache(limits)
{
    m_clock.start();
}

void LocalAnswerStore::find(const QString& name, std::function<void(std::optional<Answer>)> found)
{
    found(find(name));
}

void LocalAnswerStore::insert(const QString& name, Answer answer)
{
    m_cache.insert(name, answer, m_clock.elapsed());
}

void LocalAnswerStore::insert(const QString& name, Answer answer, std::chrono::milliseconds lifetime)
{
    m_cache.insert(name, answer, m_clock.elapsed(), lifetime);
}

void LocalAnswerStore::remove(const QString& name)
{
    m_cache.remove(name);
}

std::optional<Answer> LocalAnswerStore::find(const QString& name)
{
    return m_cache.find(name, m_clock.elapsed());
}
