#pragma once

#include "service/AnswerCache.h"
#include "service/RdapCanary.h"
#include "service/Registry.h"
#include "service/RegistryClient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>

// The registries themselves: RDAP first, WHOIS where RDAP has no server or
// cannot tell, answers kept for a while, and one question per name at a time.
// An RDAP 404 counts only while the registry's canary passes.
class LiveRegistry : public Registry
{
public:
    explicit LiveRegistry(const ServiceConfig& config);

    void ask(const DomainName& name, std::function<void(Answer)> done) override;

private:
    void askWhois(const DomainName& name);
    void settle(const QString& ace, Answer answer);

    RegistryClient m_client;
    RdapCanary m_canary;
    AnswerCache m_cache;
    QElapsedTimer m_clock;
    // Everyone waiting for the name's answer; the first one asked.
    QHash<QString, QList<std::function<void(Answer)>>> m_waiting;
};
