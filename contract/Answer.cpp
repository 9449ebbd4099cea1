/*
 * Gives an answer its fixed word; Unknown leaves the switch for the last return, which also
 * catches a value outside the enum.
 */
#include "contract/Answer.h"

QLatin1StringView AnswerTokens::token(Answer answer)
{
    switch (answer) {
    case Answer::Syntax:
        return QLatin1StringView("invalid");
    case Answer::UnsupportedSuffix:
        return QLatin1StringView("unsupported");
    case Answer::Free:
        return QLatin1StringView("free");
    case Answer::Registered:
        return QLatin1StringView("registered");
    case Answer::Unknown:
        break;
    }
    return QLatin1StringView("unknown");
}
