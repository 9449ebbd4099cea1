#include "service/LiveRegistry.h"
#include "service/DomainName.h"

LiveRegistry::LiveRegistry(const ServiceConfig& config)
    : m_client(config),
      m_canary(m_client, config.limits.canaryTime),
      m_cache(config.limits.freeCacheTime, config.limits.registeredCacheTime)
{
    m_clock.start();
}

void LiveRegistry::ask(const DomainName& name, std::function<void(Answer)> done)
{
    if (const std::optional<Answer> known = m_cache.find(name.ace(), m_clock.elapsed())) {
        done(*known);
        return;
    }
    QList<std::function<void(Answer)>>& waiting = m_waiting[name.ace()];
    waiting.append(std::move(done));
    if (waiting.size() > 1)
        return;
    const bool asked = m_client.ask(RegistryClient::Service::Rdap, name, [this, name](Answer answer) {
        if (answer == Answer::Registered) {
            settle(name.ace(), answer);
        } else if (answer == Answer::Free) {
            m_canary.trust(name.suffix(), [this, name](bool trusted) {
                if (trusted)
                    settle(name.ace(), Answer::Free);
                else
                    askWhois(name);
            });
        } else {
            askWhois(name);
        }
    });
    if (!asked)
        askWhois(name);
}

void LiveRegistry::askWhois(const DomainName& name)
{
    const QString ace = name.ace();
    if (!m_client.ask(RegistryClient::Service::Whois, name,
                      [this, ace](Answer answer) { settle(ace, answer); }))
        settle(ace, Answer::Unknown);
}

void LiveRegistry::settle(const QString& ace, Answer answer)
{
    m_cache.insert(ace, answer, m_clock.elapsed());
    const QList<std::function<void(Answer)>> waiting = m_waiting.take(ace);
    for (const std::function<void(Answer)>& done : waiting)
        done(answer);
}
