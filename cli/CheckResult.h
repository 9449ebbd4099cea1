#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"
#include "contract/RegistrationDetails.h"

#include <QString>

#include <chrono>

// What came out for one entry.
struct CheckResult
{
    QString entry;       // as read
    QString ace;         // the name asked about; empty when the entry is no name
    Answer answer = Answer::Unknown;
    AnswerSource source = AnswerSource::None;
    std::chrono::milliseconds took{0};
    // Why it is Unknown, why no name ("Ungültiger Domainname: meinten Sie …?"), which
    // suffixes are on offer for an unsupported one; else empty.
    QString reason;
    RegistrationDetails details; // what the registry's reply said of a registered name
};
