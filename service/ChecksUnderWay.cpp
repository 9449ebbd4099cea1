/*
 * Stands in front of another registry and keeps each check's callback in a numbered map until its
 * first answer arrives. The question goes out with only that number and a weak pointer to the map,
 * and the answer looks its callback up there. answerAll empties the map with one fixed answer,
 * which askWithDetails then hands to later callers itself.
 */
#include "service/ChecksUnderWay.h"

ChecksUnderWay::ChecksUnderWay(std::unique_ptr<Registry> registry)
    : m_registry(std::move(registry)),
      m_open(std::make_shared<Open>())
{
}

void ChecksUnderWay::askWithDetails(const DomainName& name, const QHostAddress& client, Done done)
{
    if (m_final) {
        done(m_final->answer, m_final->source, m_final->reason, {});
        return;
    }
    const quint64 id = ++m_next;
    // Entered before the registry is asked, since an answer given inside that call must already
    // find its entry.
    m_open->emplace(id, std::move(done));
    m_registry->askWithDetails(name, client,
                              [open = std::weak_ptr<Open>(m_open), id](Answer answer, AnswerSource source,
                                                                       const QString& reason,
                                                                       const RegistrationDetails& details) {
                                  const std::shared_ptr<Open> checks = open.lock();
                                  if (!checks)
                                      return;
                                  const auto check = checks->find(id);
                                  if (check == checks->end())
                                      return;
                                  // Out first: whoever is told may ask the next check.
                                  const Done told = std::move(check->second);
                                  checks->erase(check);
                                  told(answer, source, reason, details);
                              });
}

std::optional<std::pair<Answer, AnswerSource>> ChecksUnderWay::answerAtOnce(const DomainName& name) const
{
    return m_registry->answerAtOnce(name);
}

void ChecksUnderWay::lookAhead(const QStringList& upcoming)
{
    m_registry->lookAhead(upcoming);
}

void ChecksUnderWay::dropLookAhead()
{
    m_registry->dropLookAhead();
}

void ChecksUnderWay::useRegistryData(std::shared_ptr<const RegistryData> data)
{
    m_registry->useRegistryData(std::move(data));
}

void ChecksUnderWay::answerAll(Answer answer, AnswerSource source, const QString& reason)
{
    // Set before the callbacks run, so that one which asks another check gets this answer and adds
    // no new entry.
    m_final = Final{answer, source, reason};
    // The map is emptied before the first callback runs, so a registry answer that comes later
    // finds no entry and is dropped.
    for (const auto& [id, done] : std::exchange(*m_open, {}))
        done(answer, source, reason, {});
}
