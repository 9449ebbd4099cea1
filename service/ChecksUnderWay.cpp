#include "service/ChecksUnderWay.h"

ChecksUnderWay::ChecksUnderWay()
    : m_open(std::make_shared<Open>())
{
}

ChecksUnderWay::Done ChecksUnderWay::add(Done done)
{
    const quint64 id = ++m_next;
    m_open->emplace(id, std::move(done));
    return [open = std::weak_ptr<Open>(m_open), id](Answer answer, AnswerSource source, const QString& reason) {
        const std::shared_ptr<Open> checks = open.lock();
        if (!checks)
            return;
        const auto check = checks->find(id);
        if (check == checks->end())
            return;
        // Out first: whoever is told may add the next check.
        const Done told = std::move(check->second);
        checks->erase(check);
        told(answer, source, reason);
    };
}

void ChecksUnderWay::answerAll(Answer answer, AnswerSource source, const QString& reason)
{
    for (const auto& [id, done] : std::exchange(*m_open, {}))
        done(answer, source, reason);
}
