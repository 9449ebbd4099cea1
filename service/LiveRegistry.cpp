/*
 * Finds an answer through a chain of callbacks: the kept answers, then RDAP, then WHOIS, ending in
 * deliver(). Callers asking for the same name meanwhile share that chain through m_waiting. Each
 * path therefore has to reach deliver(), or the name's list would remain and later callers would
 * join it without anything being asked.
 */
#include "service/LiveRegistry.h"
#include "service/DomainName.h"

LiveRegistry::LiveRegistry(const ServiceConfig& config)
    : m_client(config),
      m_canary(m_client, config.limits.canaryTime),
      m_answers(config.state->answerStore(config.limits))
{
}

void LiveRegistry::askWithSource(const DomainName& name, const QHostAddress& client,
                                 std::function<void(Answer, AnswerSource)> done)
{
    // The callback joins the list before the store is asked, so an answer given within that call
    // still finds it. A size of 1 means no chain is running for this name yet.
    QList<std::function<void(Answer, AnswerSource)>>& waiting = m_waiting[name.ace()];
    waiting.append(std::move(done));
    if (waiting.size() > 1)
        return;
    m_answers->find(name.ace(), [this, name, client](std::optional<Answer> known) {
        if (known)
            deliver(name.ace(), *known, AnswerSource::Cache);
        else
            askRdap(name, client);
    });
}

void LiveRegistry::askRdap(const DomainName& name, const QHostAddress& client)
{
    const bool asked
        = m_client.ask(RegistryClient::Service::Rdap, name, client, [this, name, client](Answer answer) {
              if (answer == Answer::Registered) {
                  settle(name.ace(), answer, AnswerSource::Rdap);
              } else if (answer == Answer::Free) {
                  // Registered is taken as it is, but a server that answers "not found" to
                  // everything would make taken names look free.
                  m_canary.trust(name.suffix(), [this, name, client](bool trusted) {
                      if (trusted)
                          settle(name.ace(), Answer::Free, AnswerSource::Rdap);
                      else
                          askWhois(name, client, AnswerSource::Rdap);
                  });
              } else {
                  askWhois(name, client, AnswerSource::Rdap);
              }
          });
    if (!asked)
        askWhois(name, client, AnswerSource::None);
}

void LiveRegistry::askWhois(const DomainName& name, const QHostAddress& client, AnswerSource askedBefore)
{
    const QString ace = name.ace();
    // If RDAP was asked without a clear result and WHOIS cannot be asked, the Unknown is reported
    // with source Rdap; if neither was asked, with None.
    if (!m_client.ask(RegistryClient::Service::Whois, name, client,
                      [this, ace](Answer answer) { settle(ace, answer, AnswerSource::Whois); }))
        settle(ace, Answer::Unknown, askedBefore);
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
    // take() removes the list before the callbacks run, so one that asks for the same name again
    // starts a new chain.
    const QList<std::function<void(Answer, AnswerSource)>> waiting = m_waiting.take(ace);
    for (const std::function<void(Answer, AnswerSource)>& done : waiting)
        done(answer, source);
}
