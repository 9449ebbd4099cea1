#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"
#include "contract/RegistrationDetails.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DomainName;
class QHostAddress;
class RegistryData;

// Where the service gets its answer about a valid name from.
class Registry
{
public:
    virtual ~Registry() = default;

    // done gets Free, Registered or Unknown, possibly before ask returns. The client
    // is who asked: registries that have to ration their lookups share them out by it.
    void ask(const DomainName& name, const QHostAddress& client, std::function<void(Answer)> done)
    {
        askWithSource(name, client,
                      [done = std::move(done)](Answer answer, AnswerSource, const QString&) { done(answer); });
    }
    // The same, which source gave the answer, and for Unknown why: each server asked
    // and what happened there, in German on one line ("rdap.denic.de:443: Name nicht
    // auflösbar (…); whois.denic.de:43: keine Antwort nach 10 s"). Empty otherwise.
    void askWithSource(const DomainName& name, const QHostAddress& client,
                       std::function<void(Answer, AnswerSource, const QString& reason)> done)
    {
        askWithDetails(name, client,
                       [done = std::move(done)](Answer answer, AnswerSource source, const QString& reason,
                                                const RegistrationDetails&) { done(answer, source, reason); });
    }
    // The same, and what the registry's reply said of a registered name; empty when the
    // answer came from elsewhere (the cache, DNS, a file) or the reply said no more.
    virtual void askWithDetails(const DomainName& name, const QHostAddress& client,
                                std::function<void(Answer, AnswerSource, const QString& reason,
                                                   const RegistrationDetails& details)> done) = 0;

    // The answer that needs no waiting, from any of the service's threads: a file's,
    // or one kept from before; nullopt when the answer takes asking.
    virtual std::optional<std::pair<Answer, AnswerSource>> answerAtOnce([[maybe_unused]] const DomainName& name) const
    {
        return std::nullopt;
    }

    // The entries a run will check next, in order, as they stand in its work list:
    // a registry that has to wait for its answers may ask about them ahead. Each call
    // replaces the last. One that answers at once has nothing to do.
    virtual void lookAhead([[maybe_unused]] const QStringList& upcoming) {}
    // The run will check none of them: nothing more is asked for them.
    virtual void dropLookAhead() {}
    // A refreshed RDAP bootstrap: names asked from now on go where it says. One that
    // asks no registry servers has nothing to do.
    virtual void useRegistryData([[maybe_unused]] std::shared_ptr<const RegistryData> data) {}
};
