/*
 * Answers checks from a registry held in this process; a name already rejected gets its answer
 * before check() returns and never reaches the registry.
 */
#include "cli/InProcessChecker.h"

#include "service/registry/DomainName.h"
#include "service/registry/Registry.h"

#include <QHostAddress>

#include <limits>

InProcessChecker::InProcessChecker(std::unique_ptr<Registry> registry) : m_registry(std::move(registry)) {}

// Defined here, where Registry is a complete type, as unique_ptr needs to delete it.
InProcessChecker::~InProcessChecker() = default;

int InProcessChecker::capacity() const
{
    return std::numeric_limits<int>::max();
}

void InProcessChecker::check(const QString&, const DomainName& name, Done done)
{
    if (const std::optional<Answer> rejection = name.rejection()) {
        done(*rejection, AnswerSource::None, name.reason(), {});
        return;
    }
    // The program is the service's only client.
    m_registry->askWithDetails(name, QHostAddress(), std::move(done));
}
