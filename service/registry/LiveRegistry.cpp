#include "service/registry/LiveRegistry.h"
#include "core/ProgramNotice.h"
#include "service/registry/DomainName.h"
#include "service/lookup/Lookup.h"

using Protocol = RegistryClient::Protocol;

LiveRegistry::LiveRegistry(const RegistryConfig& config)
    : m_config(config),
      m_routes(std::make_shared<const RegistryRoutes>(config)),
      m_client(config),
      m_canary(m_client, config.limits.canaryTime),
      m_dns(config),
      m_answers(config.state->answerStore(config.limits, m_routes->fingerprint())),
      m_lookAhead(*this, config.suffixes)
{
    config.metrics->showCache(m_answers->usage());
    QObject::connect(&m_client, &RegistryClient::hostBackedOff, &m_client,
                     [this](const QString& host) { m_lookAhead.leaveAlone(host); });
    m_dns.whenDistrusted([this](const QString& ace) { m_answers->remove(ace); });
    // On stderr, where the service manager's journal, or the terminal, keeps it.
    QObject::connect(&m_client, &RegistryClient::hostSlowed, &m_client,
                     [this](const QString& host, const QString& notice, bool byHost) {
        ProgramNotice::tell(notice);
        if (byHost)
            m_lookAhead.leaveAlone(host);
    });
}

void LiveRegistry::askWithDetails(const DomainName& name, const QHostAddress& client, Done done)
{
    const auto asked = m_questions.find(name.ace());
    if (asked == m_questions.end()) {
        NameQuestion question;
        question.waiting.append(std::move(done));
        question.client = client;
        open(name, std::move(question));
        return;
    }
    asked->waiting.append(std::move(done));
    // A lookup of the look-ahead's still waiting for its turn takes the check's, ahead
    // of the look-ahead's others.
    if (asked->takeOver(client) && asked->lookup)
        m_client.promote(asked->lookup, client);
}

std::optional<std::pair<Answer, AnswerSource>> LiveRegistry::answerAtOnce(const DomainName& name) const
{
    if (const std::optional<Answer> kept = m_answers->keptHere(name.ace()))
        return std::pair{*kept, AnswerSource::Cache};
    return std::nullopt;
}

void LiveRegistry::lookAhead(const QStringList& upcoming)
{
    m_lookAhead.follow(upcoming);
}

void LiveRegistry::dropLookAhead()
{
    m_lookAhead.drop();
}

void LiveRegistry::useRegistryData(std::shared_ptr<const RegistryData> data)
{
    m_config.data = std::move(data);
    const std::shared_ptr<const RegistryRoutes> before = std::exchange(
        m_routes, std::make_shared<const RegistryRoutes>(m_config));
    if (m_routes->fingerprint() != before->fingerprint())
        m_answers->serversChanged(m_routes->fingerprint(), m_routes->movedSince(*before));
    m_canary.askAfresh();
}

void LiveRegistry::askAhead(const DomainName& name, std::function<void()> done)
{
    if (m_questions.contains(name.ace())) {
        done();
        return;
    }
    NameQuestion question;
    question.waiting.append(
        [done = std::move(done)](Answer, AnswerSource, const QString&, const RegistrationDetails&) { done(); });
    question.ahead = true;
    open(name, std::move(question));
}

void LiveRegistry::withdraw(const QString& ace)
{
    const auto question = m_questions.find(ace);
    if (question != m_questions.end() && question->ahead)
        question->withdraw();
}

QString LiveRegistry::firstHost(const DomainName& name) const
{
    const RegistryRoute& route = m_routes->of(name.tld());
    return route.rdap.exists() ? route.rdap.budget : route.whois.budget;
}

void LiveRegistry::open(const DomainName& name, NameQuestion question)
{
    question.routes = m_routes;
    question.route = &m_routes->of(name.tld());
    question.serial = ++m_serial;
    m_questions.insert(name.ace(), std::move(question));
    m_answers->find(name.ace(), [this, name](std::optional<Answer> known) {
        if (known)
            deliver(name.ace(), *known, AnswerSource::Cache);
        else
            askDns(name);
    });
}

void LiveRegistry::askDns(const DomainName& name)
{
    NameQuestion& question = m_questions[name.ace()];
    // A resolver that rests, or a suffix whose canary failed, costs the name nothing.
    if (!m_dns.isOn() || !m_dns.asks(*question.route)) {
        askRdap(name);
        return;
    }
    question.dnsPending = true;
    const quint64 serial = question.serial;
    question.dnsQuestion = m_dns.ask(name.ace(), *question.route, [this, name, serial](const DnsEvidence::Verdict& verdict) {
        dnsTold(name, serial, verdict);
    });
    // Without a head start, both are asked at once.
    if (m_dns.headStart() <= std::chrono::milliseconds(0)) {
        askRdap(name);
        return;
    }
    m_dns.afterHeadStart([this, name, serial] {
        const auto question = m_questions.constFind(name.ace());
        if (question != m_questions.cend() && question->serial == serial && !question->registryAsked)
            askRdap(name);
    });
}

void LiveRegistry::dnsTold(const DomainName& name, quint64 serial, const DnsEvidence::Verdict& verdict)
{
    // A question answered without DNS took its own along, which then never tells.
    const auto question = m_questions.find(name.ace());
    if (question == m_questions.end() || question->serial != serial)
        return;
    question->dnsPending = false;
    if (verdict.delegated)
        question->delegatedFor = verdict.ttl;
    if (question->registryAsked) {
        if (const std::optional<std::pair<Answer, AnswerSource>> held = question->held)
            settle(name.ace(), held->first, held->second);
    } else if (verdict.delegated) {
        settleDelegated(name.ace(), verdict.ttl);
    } else {
        askRdap(name);
    }
}

void LiveRegistry::askRdap(const DomainName& name)
{
    NameQuestion& question = m_questions[name.ace()];
    question.registryAsked = true;
    if (!goesOn(name, Protocol::Rdap)) {
        deliver(name.ace(), Answer::Unknown, AnswerSource::None);
        return;
    }
    const RegistryRoute& route = *question.route;
    const Lookup* const asked = askServer(Protocol::Rdap, name, [this, name, &route](Answer answer, const QString& reason,
                                                                                     const RegistrationDetails& details) {
        if (answer == Answer::Registered) {
            keepDetails(name.ace(), details);
            settle(name.ace(), answer, AnswerSource::Rdap);
        } else if (answer == Answer::Free && name.ace() == route.canary) {
            // A server that does not know its own canary vouches for no 404.
            m_canary.fail(route);
            notFoundDoesNotCount(name);
        } else if (answer == Answer::Free) {
            m_canary.trust(route, [this, name](bool trusted) {
                if (trusted) {
                    settle(name.ace(), Answer::Free, AnswerSource::Rdap);
                    return;
                }
                notFoundDoesNotCount(name);
            });
        } else {
            note(name.ace(), reason);
            askWhois(name, AnswerSource::Rdap);
        }
    });
    if (!asked)
        askWhois(name, AnswerSource::None);
}

void LiveRegistry::notFoundDoesNotCount(const DomainName& name)
{
    const RegistryRoute& route = *m_questions.constFind(name.ace())->route;
    note(name.ace(), QStringLiteral("%1: 404 zählt nicht, %2").arg(route.rdap.host, m_canary.failure(route.suffix)));
    askWhois(name, AnswerSource::Rdap);
}

void LiveRegistry::askWhois(const DomainName& name, AnswerSource askedBefore)
{
    const QString ace = name.ace();
    if (!goesOn(name, Protocol::Whois)) {
        settle(ace, Answer::Unknown, askedBefore);
        return;
    }
    const auto answered = [this, ace](Answer answer, const QString& reason, const RegistrationDetails& details) {
        note(ace, reason);
        keepDetails(ace, details);
        settle(ace, answer, AnswerSource::Whois);
    };
    if (!askServer(Protocol::Whois, name, answered)) {
        const RegistryRoute& route = *m_questions.constFind(ace)->route;
        if (askedBefore == AnswerSource::None)
            note(ace, route.hasService ? QStringLiteral("für .%1 ist kein Server eingerichtet").arg(route.suffix)
                                       : route.noService());
        settle(ace, Answer::Unknown, askedBefore);
    }
}

bool LiveRegistry::goesOn(const DomainName& name, Protocol protocol) const
{
    const auto question = m_questions.constFind(name.ace());
    return !question->ahead
        || (!question->withdrawn && m_lookAhead.asksAt(question->route->server(protocol).budget));
}

Lookup* LiveRegistry::askServer(Protocol protocol, const DomainName& name, RegistryClient::Done done)
{
    // Copied: the table may change while the lookup is asked.
    const NameQuestion& question = *m_questions.constFind(name.ace());
    const QHostAddress client = question.client;
    const LookupPriority priority = question.ahead ? LookupPriority::LookAhead : LookupPriority::Check;
    Lookup* const lookup = m_client.ask(protocol, *question.route, name.ace(), client, priority, std::move(done));
    // One that has ended already may have ended the question as well.
    if (lookup && !lookup->isFinished())
        m_questions[name.ace()].lookup = lookup;
    return lookup;
}

void LiveRegistry::note(const QString& ace, const QString& reason)
{
    const auto question = m_questions.find(ace);
    if (question != m_questions.end())
        question->note(reason);
}

void LiveRegistry::keepDetails(const QString& ace, const RegistrationDetails& details)
{
    const auto question = m_questions.find(ace);
    if (question != m_questions.end())
        question->details = details;
}

void LiveRegistry::settle(const QString& ace, Answer answer, AnswerSource source)
{
    NameQuestion& question = m_questions[ace];
    // DNS can only make an answer "registered": one that is, or a resolver that does not
    // answer in time, is not waited for.
    if (question.dnsPending && answer != Answer::Registered && m_dns.isAnswering()) {
        question.held = std::pair{answer, source};
        m_dns.afterPatience([this, ace, serial = question.serial] {
            const auto waiting = m_questions.find(ace);
            if (waiting == m_questions.end() || waiting->serial != serial || !waiting->dnsPending)
                return;
            waiting->dnsPending = false;
            settle(ace, waiting->held->first, waiting->held->second);
        });
        return;
    }
    if (question.delegatedFor && answer != Answer::Registered) {
        if (answer == Answer::Free)
            m_dns.overrule(
                ace, question.route->server(source == AnswerSource::Whois ? Protocol::Whois : Protocol::Rdap).name);
        settleDelegated(ace, *question.delegatedFor);
        return;
    }
    m_answers->insert(ace, answer);
    deliver(ace, answer, source);
}

void LiveRegistry::settleDelegated(const QString& ace, std::chrono::seconds ttl)
{
    m_answers->insert(ace, Answer::Registered, ttl);
    m_dns.answeredAlone(ace, *m_questions.constFind(ace)->route);
    deliver(ace, Answer::Registered, AnswerSource::Dns);
}

// A kept answer is delivered without being kept again: that would make it live
// longer than its time.
void LiveRegistry::deliver(const QString& ace, Answer answer, AnswerSource source)
{
    m_questions.take(ace).deliver(answer, source);
}
