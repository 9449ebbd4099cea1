#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"
#include "contract/RegistrationDetails.h"

#include <QString>

#include <chrono>

// One entry's answer, as avelin-check prints it and the service's API gives it to programs.
struct AnswerRecord
{
    QString name;                 // the entry as asked
    QString ace;                  // the name asked about; empty when the entry is no name
    Answer answer = Answer::Unknown;
    AnswerSource source = AnswerSource::None;
    std::chrono::milliseconds took{0};
    QString reason;               // why it is Unknown or no name; for an unsupported suffix,
                                  // which are on offer (SuffixRefusal); empty otherwise
    RegistrationDetails details;  // from the registry's reply; empty when it gave none
};
