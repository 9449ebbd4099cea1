/*
 * One mutex and one running clock are put round an AnswerCache, which has neither. Calls that
 * touch entries hold the lock, and those that need the time pass the milliseconds elapsed since
 * construction.
 */
#include "service/state/LocalAnswerStore.h"

LocalAnswerStore::LocalAnswerStore(const ServicePolicy& limits)
    : m_cache(limits)
{
    m_clock.start();
}

void LocalAnswerStore::find(const QString& name, std::function<void(std::optional<Answer>)> found)
{
    // keptHere has released the lock by the time found runs, so found may call this store again
    // without a deadlock.
    found(keptHere(name));
}

void LocalAnswerStore::insert(const QString& name, Answer answer)
{
    const QMutexLocker locked(&m_lock);
    m_cache.insert(name, answer, m_clock.elapsed());
}

void LocalAnswerStore::insert(const QString& name, Answer answer, std::chrono::milliseconds lifetime)
{
    const QMutexLocker locked(&m_lock);
    m_cache.insert(name, answer, m_clock.elapsed(), lifetime);
}

void LocalAnswerStore::remove(const QString& name)
{
    const QMutexLocker locked(&m_lock);
    m_cache.remove(name);
}

void LocalAnswerStore::serversChanged(const QByteArray&, const QSet<QString>& movedTlds)
{
    const QMutexLocker locked(&m_lock);
    m_cache.removeUnder(movedTlds);
}

std::optional<Answer> LocalAnswerStore::keptHere(const QString& name)
{
    const QMutexLocker locked(&m_lock);
    return m_cache.find(name, m_clock.elapsed());
}
