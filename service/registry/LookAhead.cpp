#include "service/registry/LookAhead.h"
#include "contract/Wildcard.h"

LookAhead::LookAhead(LookAheadTarget& registry, SuffixChoice offered)
    : m_registry(registry), m_offered(std::move(offered))
{
}

void LookAhead::follow(const QStringList& upcoming)
{
    for (auto& [key, host] : m_hosts)
        host.pending.clear();
    QSet<QString> stillUpcoming;
    for (const QString& entry : upcoming) {
        // Expanded as the run will expand it: the first suffix, then the queued ones.
        if (!Wildcard::isExpandable(entry)) {
            add(entry, stillUpcoming);
            continue;
        }
        const QString name = Wildcard::namePart(entry).toString() + u'.';
        add(name + Wildcard::firstSuffix(), stillUpcoming);
        for (const QString& suffix : Wildcard::queuedSuffixes())
            add(name + suffix, stillUpcoming);
    }
    m_asked = std::move(stillUpcoming);
    for (const auto& [key, host] : m_hosts)
        fill(key);
}

void LookAhead::drop()
{
    m_asked.clear();
    m_leftAlone.clear();
    for (auto& [key, host] : m_hosts) {
        host.pending.clear();
        withdrawOutstanding(host);
    }
}

void LookAhead::leaveAlone(const QString& key)
{
    m_leftAlone.insert(key);
    const auto host = m_hosts.find(key);
    if (host == m_hosts.end())
        return;
    host->second.pending.clear();
    withdrawOutstanding(host->second);
}

// Invalid names and unsupported suffixes are never asked about, nor names whose
// host is left alone.
void LookAhead::add(const QString& entry, QSet<QString>& stillUpcoming)
{
    const DomainName name(entry, m_offered);
    if (name.rejection())
        return;
    if (m_asked.contains(name.ace())) {
        stillUpcoming.insert(name.ace());
        return;
    }
    const QString key = hostOf(name);
    if (key.isEmpty() || m_leftAlone.contains(key))
        return;
    Host& host = m_hosts[key];
    if (qsizetype(host.pending.size()) < namesPerHost)
        host.pending.push_back(name);
}

void LookAhead::fill(const QString& key)
{
    Host& host = m_hosts[key];
    // An answer that comes at once is counted here, and the loop asks the next.
    if (host.filling)
        return;
    host.filling = true;
    while (host.outstanding.size() < outstandingPerHost && !host.pending.empty()) {
        const DomainName name = std::move(host.pending.front());
        host.pending.pop_front();
        const QString ace = name.ace();
        // Twice in the list.
        if (m_asked.contains(ace))
            continue;
        m_asked.insert(ace);
        host.outstanding.insert(ace);
        m_registry.askAhead(name, [this, key, ace] {
            m_hosts[key].outstanding.remove(ace);
            fill(key);
        });
    }
    host.filling = false;
}

void LookAhead::withdrawOutstanding(const Host& host)
{
    // Copied: one withdrawn before its start ends at once, and leaves the set.
    const QSet<QString> outstanding = host.outstanding;
    for (const QString& ace : outstanding)
        m_registry.withdraw(ace);
}

QString LookAhead::hostOf(const DomainName& name)
{
    auto known = m_suffixHosts.constFind(name.suffix());
    if (known == m_suffixHosts.cend())
        known = m_suffixHosts.insert(name.suffix(), m_registry.firstHost(name));
    return *known;
}
