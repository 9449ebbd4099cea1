#include "service/registry/NameQuestion.h"
#include "service/lookup/Lookup.h"

bool NameQuestion::takeOver(const QHostAddress& checkClient)
{
    if (!ahead)
        return false;
    ahead = false;
    withdrawn = false;
    client = checkClient;
    return true;
}

void NameQuestion::withdraw()
{
    withdrawn = true;
    // Held apart from the question, which may be gone once the lookup has ended.
    if (Lookup* const asked = lookup; asked && !asked->isStarted())
        asked->abandon();
}

void NameQuestion::note(const QString& reason)
{
    if (!reason.isEmpty())
        reasons.append(reason);
}

void NameQuestion::deliver(Answer answer, AnswerSource source) const
{
    const QString reason = answer == Answer::Unknown ? reasons.join(QStringLiteral("; ")) : QString();
    // Only what the reply that gave this answer said: a delegation or a kept answer has none.
    const bool fromReply = source == AnswerSource::Rdap || source == AnswerSource::Whois;
    const RegistrationDetails shown = fromReply && answer == Answer::Registered ? details : RegistrationDetails();
    for (const Done& done : waiting)
        done(answer, source, reason, shown);
}
