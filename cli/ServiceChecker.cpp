/*
 * Answers a check in this process: a name that brings its own rejection is answered at once,
 * before check returns, and the registry is asked about the rest, with the callback handed on to
 * it.
 */
#include "cli/ServiceChecker.h"

#include "service/registry/DomainName.h"
#include "service/registry/Registry.h"

#include <QHostAddress>

#include <limits>

ServiceChecker::ServiceChecker(std::unique_ptr<Registry> registry) : m_registry(std::move(registry)) {}

ServiceChecker::~ServiceChecker() = default;

int ServiceChecker::capacity() const
{
    return std::numeric_limits<int>::max();
}

void ServiceChecker::check(const QString&, const DomainName& name, Done done)
{
    if (const std::optional<Answer> rejection = name.rejection()) {
        done(*rejection, AnswerSource::None, QString(), {});
        return;
    }
    // The program is the service's only client.
    m_registry->askWithDetails(name, QHostAddress(), std::move(done));
}
