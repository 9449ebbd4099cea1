#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"

#include <QString>

#include <functional>

class DomainName;

// Answers entries, several at a time.
class Checker
{
public:
    virtual ~Checker() = default;

    // How many checks it takes at once; a further one must wait for an answer.
    virtual int capacity() const = 0;
    // done may be called before check returns; the reason says why an answer is
    // Unknown, and is empty otherwise.
    virtual void check(const QString& entry, const DomainName& name,
                       std::function<void(Answer, AnswerSource, const QString& reason)> done) = 0;
};
