#pragma once

#include "contract/AnswerRecord.h"
#include "service/registry/DomainName.h"
#include "service/registry/SuffixChoice.h"

#include <QHostAddress>

#include <functional>
#include <memory>

class Registry;
class ServiceMetrics;

// One entry asked of the service's registry as the check address asks it, with the
// same cache, limits and truth rules, and counted with the checks; the answer as a
// record for the API and the page, with how long the service took.
class EntryCheck
{
public:
    // Names under other suffixes than offered ones are answered as unsupported; the
    // choice is the service's own, which may widen while it runs.
    EntryCheck(Registry& registry, std::shared_ptr<ServiceMetrics> metrics, const SuffixChoice& offered);

    // The entry as the service reads it.
    DomainName nameOf(const QString& entry) const { return DomainName(entry, m_offered); }
    // What "name.*" stands for here: the name under each of these.
    const QStringList& wildcardSuffixes() const { return m_offered.listed(); }

    // done may come before ask returns, or long after; the caller keeps what it needs.
    void ask(const QString& entry, const QHostAddress& client, std::function<void(const AnswerRecord&)> done);
    // The same for an entry read already: name is nameOf(entry).
    void ask(const QString& entry, const DomainName& name, const QHostAddress& client,
             std::function<void(const AnswerRecord&)> done);

private:
    Registry& m_registry;
    std::shared_ptr<ServiceMetrics> m_metrics;
    const SuffixChoice& m_offered;
};
