#pragma once

#include "service/state/AnswerStore.h"
#include "service/registry/LookAhead.h"
#include "service/registry/LookAheadRegistry.h"
#include "service/registry/RdapCanary.h"
#include "service/registry/Registry.h"
#include "service/registry/RegistryClient.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

class Lookup;

// The registries themselves: RDAP first, WHOIS where RDAP has no server or
// cannot tell, answers kept for a while, and one question per name at a time,
// asked for the first client who wants it. An RDAP 404 counts only while the
// registry's canary passes. Looks ahead for a run: its look-ahead's questions
// wait behind every check, and a check that comes for the same name takes over.
// Says on stderr when a host is asked more slowly; the look-ahead leaves a host
// alone that throttled or refused it.
class LiveRegistry : public Registry, private LookAheadRegistry
{
public:
    explicit LiveRegistry(const ServiceConfig& config);

    void askWithSource(const DomainName& name, const QHostAddress& client,
                       std::function<void(Answer, AnswerSource)> done) override;
    void lookAhead(const QStringList& upcoming) override;
    void dropLookAhead() override;

private:
    void askAhead(const DomainName& name, std::function<void()> done) override;
    void withdraw(const QString& ace) override;
    QString firstHost(const DomainName& name) const override;

    using Done = std::function<void(Answer, AnswerSource)>;
    // One name being asked about, and everyone waiting for its answer.
    struct Question
    {
        QList<Done> waiting;
        // Whose turn its lookups take at the hosts.
        QHostAddress client;
        // For the look-ahead alone so far.
        bool ahead = false;
        bool withdrawn = false;
        // The lookup asked now, while there is one.
        QPointer<Lookup> lookup;
    };

    void open(const DomainName& name, Question question);
    void askRdap(const DomainName& name);
    // askedBefore is the source of the Unknown when WHOIS cannot be asked either.
    void askWhois(const DomainName& name, AnswerSource askedBefore);
    // Whether the question goes on to the service's server: not once the look-ahead,
    // alone in asking, has withdrawn it or leaves that host alone.
    bool goesOn(const DomainName& name, RegistryClient::Service service) const;
    // The question's lookup at its priority; null when the suffix has no such server.
    Lookup* askServer(RegistryClient::Service service, const DomainName& name, std::function<void(Answer)> done);
    // A registry's answer: kept, and given to everyone waiting for it.
    void settle(const QString& ace, Answer answer, AnswerSource source);
    void deliver(const QString& ace, Answer answer, AnswerSource source);

    RegistryClient m_client;
    RdapCanary m_canary;
    std::unique_ptr<AnswerStore> m_answers;
    QHash<QString, Question> m_questions;
    LookAhead m_lookAhead;
};
