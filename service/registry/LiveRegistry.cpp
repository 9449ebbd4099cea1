#include "service/registry/LiveRegistry.h"
#include "service/registry/DomainName.h"
#include "service/lookup/Lookup.h"

#include <QCoreApplication>
#include <QTextStream>

using Service = RegistryClient::Service;

LiveRegistry::LiveRegistry(const ServiceConfig& config)
    : m_client(config),
      m_canary(m_client, config.limits.canaryTime),
      m_answers(config.state->answerStore(config.limits)),
      m_lookAhead(*this)
{
    QObject::connect(&m_client, &RegistryClient::hostBackedOff, &m_client,
                     [this](const QString& host) { m_lookAhead.leaveAlone(host); });
    // On stderr, where the service manager's journal, or the terminal, keeps it.
    QObject::connect(&m_client, &RegistryClient::hostSlowed, &m_client,
                     [this](const QString& host, const QString& notice, bool byHost) {
        QTextStream(stderr) << QCoreApplication::applicationName() << ": " << notice << Qt::endl;
        if (byHost)
            m_lookAhead.leaveAlone(host);
    });
}

void LiveRegistry::askWithSource(const DomainName& name, const QHostAddress& client,
                                 std::function<void(Answer, AnswerSource)> done)
{
    const auto asked = m_questions.find(name.ace());
    if (asked == m_questions.end()) {
        Question question;
        question.waiting.append(std::move(done));
        question.client = client;
        open(name, std::move(question));
        return;
    }
    asked->waiting.append(std::move(done));
    if (!asked->ahead)
        return;
    // The question is the check's from now on, and a lookup of the look-ahead's still
    // waiting for its turn takes the check's, ahead of the look-ahead's others.
    asked->ahead = false;
    asked->withdrawn = false;
    asked->client = client;
    if (asked->lookup)
        m_client.promote(asked->lookup, client);
}

void LiveRegistry::lookAhead(const QStringList& upcoming)
{
    m_lookAhead.follow(upcoming);
}

void LiveRegistry::dropLookAhead()
{
    m_lookAhead.drop();
}

void LiveRegistry::askAhead(const DomainName& name, std::function<void()> done)
{
    if (m_questions.contains(name.ace())) {
        done();
        return;
    }
    Question question;
    question.waiting.append([done = std::move(done)](Answer, AnswerSource) { done(); });
    question.ahead = true;
    open(name, std::move(question));
}

void LiveRegistry::withdraw(const QString& ace)
{
    const auto question = m_questions.find(ace);
    if (question == m_questions.end() || !question->ahead)
        return;
    question->withdrawn = true;
    // Ends it now, and with it the question, which goes no further.
    if (Lookup* const lookup = question->lookup; lookup && !lookup->isStarted())
        lookup->abandon();
}

QString LiveRegistry::firstHost(const DomainName& name) const
{
    const QString rdap = m_client.host(Service::Rdap, name);
    return rdap.isEmpty() ? m_client.host(Service::Whois, name) : rdap;
}

void LiveRegistry::open(const DomainName& name, Question question)
{
    m_questions.insert(name.ace(), std::move(question));
    m_answers->find(name.ace(), [this, name](std::optional<Answer> known) {
        if (known)
            deliver(name.ace(), *known, AnswerSource::Cache);
        else
            askRdap(name);
    });
}

void LiveRegistry::askRdap(const DomainName& name)
{
    if (!goesOn(name, Service::Rdap)) {
        deliver(name.ace(), Answer::Unknown, AnswerSource::None);
        return;
    }
    const Lookup* const asked = askServer(Service::Rdap, name, [this, name](Answer answer) {
        if (answer == Answer::Registered) {
            settle(name.ace(), answer, AnswerSource::Rdap);
        } else if (answer == Answer::Free) {
            m_canary.trust(name.suffix(), [this, name](bool trusted) {
                if (trusted)
                    settle(name.ace(), Answer::Free, AnswerSource::Rdap);
                else
                    askWhois(name, AnswerSource::Rdap);
            });
        } else {
            askWhois(name, AnswerSource::Rdap);
        }
    });
    if (!asked)
        askWhois(name, AnswerSource::None);
}

void LiveRegistry::askWhois(const DomainName& name, AnswerSource askedBefore)
{
    const QString ace = name.ace();
    if (!goesOn(name, Service::Whois)
        || !askServer(Service::Whois, name, [this, ace](Answer answer) { settle(ace, answer, AnswerSource::Whois); }))
        settle(ace, Answer::Unknown, askedBefore);
}

bool LiveRegistry::goesOn(const DomainName& name, Service service) const
{
    const auto question = m_questions.constFind(name.ace());
    return !question->ahead || (!question->withdrawn && m_lookAhead.asksAt(m_client.host(service, name)));
}

Lookup* LiveRegistry::askServer(Service service, const DomainName& name, std::function<void(Answer)> done)
{
    // Copied: the table may change while the lookup is asked.
    const Question& question = *m_questions.constFind(name.ace());
    const QHostAddress client = question.client;
    const LookupPriority priority = question.ahead ? LookupPriority::LookAhead : LookupPriority::Check;
    Lookup* const lookup = m_client.ask(service, name, client, priority, std::move(done));
    // One that has ended already may have ended the question as well.
    if (lookup && !lookup->isFinished())
        m_questions[name.ace()].lookup = lookup;
    return lookup;
}

void LiveRegistry::settle(const QString& ace, Answer answer, AnswerSource source)
{
    m_answers->insert(ace, answer);
    deliver(ace, answer, source);
}

// A kept answer is delivered without being kept again: that would make it live
// longer than its time.
void LiveRegistry::deliver(const QString& ace, Answer answer, AnswerSource source)
{
    const QList<Done> waiting = m_questions.take(ace).waiting;
    for (const Done& done : waiting)
        done(answer, source);
}
