/*
 * Checks one entry and hands its result on as an AnswerRecord. A name that DomainName rejects is
 * answered and counted on the spot; others go to the registry, whose answer is counted and timed
 * when it arrives.
 */
#include "service/web/EntryCheck.h"
#include "service/registry/Registry.h"
#include "service/monitoring/ServiceMetrics.h"

#include <QElapsedTimer>

EntryCheck::EntryCheck(Registry& registry, std::shared_ptr<ServiceMetrics> metrics, const SuffixChoice& offered)
    : m_registry(registry), m_metrics(std::move(metrics)), m_offered(offered)
{
}

void EntryCheck::ask(const QString& entry, const QHostAddress& client, std::function<void(const AnswerRecord&)> done)
{
    ask(entry, nameOf(entry), client, std::move(done));
}

void EntryCheck::ask(const QString& entry, const DomainName& name, const QHostAddress& client,
                     std::function<void(const AnswerRecord&)> done)
{
    // This path calls done before ask returns, with no ACE form and no duration, so callers must
    // be ready for the callback at once.
    if (const std::optional<Answer> rejection = name.rejection()) {
        m_metrics->countCheck(*rejection, AnswerSource::None);
        done({entry, QString(), *rejection, AnswerSource::None, {}, name.reason(), {}});
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // The callback captures copies and not this, since entry and name are references that may be
    // gone when the registry answers. The copied clock keeps its start time.
    m_registry.askWithDetails(name, client,
                              [metrics = m_metrics, entry, ace = name.ace(), clock, done = std::move(done)](
                                  Answer answer, AnswerSource source, const QString& reason,
                                  const RegistrationDetails& details) {
                                  metrics->countCheck(answer, source);
                                  done({entry, ace, answer, source, std::chrono::milliseconds(clock.elapsed()),
                                        reason, details});
                              });
}
