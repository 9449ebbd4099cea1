#pragma once

#include "service/AnswerStore.h"
#include "service/RdapCanary.h"
#include "service/Registry.h"
#include "service/RegistryClient.h"

#include <QHash>
#include <QList>

#include <memory>

// The registries themselves: RDAP first, WHOIS where RDAP has no server or
// cannot tell, answers kept for a while, and one question per name at a time,
// asked for the first client who wants it. An RDAP 404 counts only while the
// registry's canary passes.
class LiveRegistry : public Registry
{
public:
    explicit LiveRegistry(const ServiceConfig& config);

    void askWithSource(const DomainName& name, const QHostAddress& client,
                       std::function<void(Answer, AnswerSource)> done) override;

private:
    void askRdap(const DomainName& name, const QHostAddress& client);
    // askedBefore is the source of the Unknown when WHOIS cannot be asked either.
    void askWhois(const DomainName& name, const QHostAddress& client, AnswerSource askedBefore);
    // A registry's answer: kept, and given to everyone waiting for it.
    void settle(const QString& ace, Answer answer, AnswerSource source);
    void deliver(const QString& ace, Answer answer, AnswerSource source);

    RegistryClient m_client;
    RdapCanary m_canary;
    std::unique_ptr<AnswerStore> m_answers;
    // Everyone waiting for the name's answer; the first one asked.
    QHash<QString, QList<std::function<void(Answer, AnswerSource)>>> m_waiting;
};
