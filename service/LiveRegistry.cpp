#include "service/LiveRegistry.h"
#include "service/DomainName.h"

namespace {

bool isDefinite(Answer answer)
{
    return answer == Answer::Free || answer == Answer::Registered;
}

} // namespace

LiveRegistry::LiveRegistry(const ServiceConfig& config)
    : m_client(config), m_cache(config.limits.freeCacheTime, config.limits.registeredCacheTime)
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
        if (isDefinite(answer))
            settle(name.ace(), answer);
        else
            askWhois(name);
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
