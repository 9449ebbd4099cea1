#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"
#include "contract/RegistrationDetails.h"

#include <QString>

// What one reply of a shared avelin-server says of the entry it was asked about.
struct ServerReply
{
    enum class Kind {
        Answered,   // the service's answer, with its source, reason and details
        CannotTell, // a reply that is no answer for this entry; reason says why
        NoApi,      // a reply from no JSON API of ours; reason says what came instead
    };

    Kind kind = Kind::CannotTell;
    Answer answer = Answer::Unknown;
    AnswerSource source = AnswerSource::None;
    QString reason; // the service's own for an Unknown answer, ours otherwise
    RegistrationDetails details;

    static ServerReply failed(QString why)
    {
        return {Kind::CannotTell, Answer::Unknown, AnswerSource::None, std::move(why), {}};
    }
    static ServerReply noApi(QString what)
    {
        return {Kind::NoApi, Answer::Unknown, AnswerSource::None, std::move(what), {}};
    }
};
