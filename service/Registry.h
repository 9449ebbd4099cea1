#pragma once

#include "contract/Answer.h"

#include <functional>

class DomainName;

// Where the service gets its answer about a valid name from.
class Registry
{
public:
    virtual ~Registry() = default;

    // done gets Free, Registered or Unknown, possibly before ask returns.
    virtual void ask(const DomainName& name, std::function<void(Answer)> done) = 0;
};
