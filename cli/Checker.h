#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"
#include "contract/RegistrationDetails.h"

#include <QString>

#include <functional>

class DomainName;

// Answers entries, several at a time.
class Checker
{
public:
    virtual ~Checker() = default;

    // The reason says why an answer is Unknown, and is empty otherwise; the details are
    // what the registry's reply said of a registered name.
    using Done = std::function<void(Answer, AnswerSource, const QString& reason, const RegistrationDetails& details)>;

    // How many checks it takes at once; a further one must wait for an answer.
    virtual int capacity() const = 0;
    // done may be called before check returns.
    virtual void check(const QString& entry, const DomainName& name, Done done) = 0;
};
