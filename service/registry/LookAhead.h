#pragma once

#include "service/registry/DomainName.h"
#include "service/registry/LookAheadTarget.h"
#include "service/registry/SuffixChoice.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <unordered_map>

// Asks the registries about the names a run will check next while it checks the
// ones before. A run checks one name after the other, each waiting for its registry,
// while the hosts of different registries could all be asked at once. Each host gets
// the run's names in the run's order, only a few at a time, so that none waits at the
// host's gate for long and a check that comes for one of them finds it asked already
// or takes it over. Only a window of the next names is kept, however long the list.
class LookAhead
{
public:
    LookAhead(LookAheadTarget& registry, SuffixChoice offered);

    // The entries the run takes next, in order, as they stand in its work list
    // (wildcard entries not yet expanded). Names no longer among them are not asked.
    void follow(const QStringList& upcoming);
    // The run takes no more: nothing more is asked, and lookups still waiting for
    // their turn are withdrawn. A new run starts afresh.
    void drop();
    // The host ("HOST:PORT") asked to be left alone: the look-ahead asks it nothing
    // more in this run, and the run's own checks alone go on there.
    void leaveAlone(const QString& host);
    bool asksAt(const QString& host) const { return !m_leftAlone.contains(host); }

    // The host's gate takes two at a time: one lookup running and one ready keep it busy.
    static constexpr qsizetype outstandingPerHost = 2;
    // Names ready for each host: far more than it answers while the run takes a few.
    static constexpr qsizetype namesPerHost = 256;

private:
    struct Host
    {
        // The next names, in the run's order.
        std::deque<DomainName> pending;
        // Asked and not yet answered, by ACE name.
        QSet<QString> outstanding;
        bool filling = false;
    };

    void add(const QString& entry, QSet<QString>& stillUpcoming);
    void fill(const QString& key);
    void withdrawOutstanding(const Host& host);
    QString hostOf(const DomainName& name);

    LookAheadTarget& m_registry;
    SuffixChoice m_offered;
    // A node's address stays put while others are added: a host being filled is
    // held by reference while its answers may fill others.
    std::unordered_map<QString, Host> m_hosts;
    // The host each suffix is asked at first.
    QHash<QString, QString> m_suffixHosts;
    // The names asked in this run that are still to come, so that none is asked
    // twice, not even one the registry could not tell.
    QSet<QString> m_asked;
    QSet<QString> m_leftAlone;
};
