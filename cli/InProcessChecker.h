#pragma once

#include "cli/Checker.h"

#include <memory>

class Registry;

// The check service inside this program: the entry is read as a name and the
// registry asked, as the service does for a check address.
class InProcessChecker : public Checker
{
public:
    explicit InProcessChecker(std::unique_ptr<Registry> registry);
    ~InProcessChecker() override;

    // The registry's own gates hold back what a host is not to get yet.
    int capacity() const override;
    void check(const QString& entry, const DomainName& name, Done done) override;

private:
    std::unique_ptr<Registry> m_registry;
};
