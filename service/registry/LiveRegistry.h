#pragma once

#include "service/state/AnswerStore.h"
#include "service/registry/DnsEvidence.h"
#include "service/registry/LookAhead.h"
#include "service/registry/LookAheadTarget.h"
#include "service/registry/NameQuestion.h"
#include "service/registry/RdapCanary.h"
#include "service/registry/Registry.h"
#include "service/registry/RegistryClient.h"
#include "service/registry/RegistryRoutes.h"

#include <QHash>

#include <chrono>
#include <memory>
#include <optional>

class Lookup;

// The registries themselves: RDAP first, WHOIS where RDAP has no server or
// cannot tell, answers kept for a while, and one question per name at a time,
// asked for the first client who wants it. An RDAP 404 counts only while the
// registry's canary passes. DNS is asked first: a delegated name is registered
// without a registry's word, and no registry's "free" stands against a delegation.
// Looks ahead for a run: its look-ahead's questions wait behind every check, and a
// check that comes for the same name takes over. Says on stderr when a host is asked
// more slowly; the look-ahead leaves a host alone that throttled or refused it.
class LiveRegistry : public Registry, private LookAheadTarget
{
public:
    explicit LiveRegistry(const RegistryConfig& config);

    void askWithDetails(const DomainName& name, const QHostAddress& client,
                        std::function<void(Answer, AnswerSource, const QString&, const RegistrationDetails&)> done)
        override;
    std::optional<std::pair<Answer, AnswerSource>> answerAtOnce(const DomainName& name) const override;
    void lookAhead(const QStringList& upcoming) override;
    void dropLookAhead() override;
    // Questions under way keep their routes; every canary is asked afresh, since a
    // server may have moved. Answers are shared from now on with those that ask the
    // new servers, and none of a TLD that has moved is taken from its old servers.
    void useRegistryData(std::shared_ptr<const RegistryData> data) override;

    const DnsEvidence& dnsEvidence() const { return m_dns; }

private:
    void askAhead(const DomainName& name, std::function<void()> done) override;
    void withdraw(const QString& ace) override;
    QString firstHost(const DomainName& name) const override;

    using Done = NameQuestion::Done;

    void open(const DomainName& name, NameQuestion question);
    // DNS first; the registry once DNS shows no delegation or its head start is over.
    void askDns(const DomainName& name);
    void dnsTold(const DomainName& name, quint64 serial, const DnsEvidence::Verdict& verdict);
    void askRdap(const DomainName& name);
    // The RDAP 404 is no evidence while the canary fails: WHOIS decides, and the
    // reason says why RDAP could not.
    void notFoundDoesNotCount(const DomainName& name);
    // askedBefore is the source of the Unknown when WHOIS cannot be asked either.
    void askWhois(const DomainName& name, AnswerSource askedBefore);
    // Whether the question goes on to the protocol's server: not once the look-ahead,
    // alone in asking, has withdrawn it or leaves that host alone.
    bool goesOn(const DomainName& name, RegistryClient::Protocol protocol) const;
    // The question's lookup at its priority; null when the suffix has no such server.
    Lookup* askServer(RegistryClient::Protocol protocol, const DomainName& name, RegistryClient::Done done);
    // Why a server asked about the question could not tell; nothing when reason is empty.
    void note(const QString& ace, const QString& reason);
    void keepDetails(const QString& ace, const RegistrationDetails& details);
    // A registry's answer: kept, and given to everyone waiting for it, once DNS has
    // told; a delegation overrules anything but "registered".
    void settle(const QString& ace, Answer answer, AnswerSource source);
    void settleDelegated(const QString& ace, std::chrono::seconds ttl);
    void deliver(const QString& ace, Answer answer, AnswerSource source);

    // As given, for the routes of refreshed registry data.
    RegistryConfig m_config;
    // Before the client and its lookups, which hold on to routes.
    std::shared_ptr<const RegistryRoutes> m_routes;
    RegistryClient m_client;
    RdapCanary m_canary;
    DnsEvidence m_dns;
    quint64 m_serial = 0;
    std::unique_ptr<AnswerStore> m_answers;
    QHash<QString, NameQuestion> m_questions;
    LookAhead m_lookAhead;
};
