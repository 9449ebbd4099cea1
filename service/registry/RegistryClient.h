#pragma once

#include "contract/Answer.h"
#include "contract/RegistrationDetails.h"
#include "net/CurlMulti.h"
#include "core/DeadlineQueue.h"
#include "service/gate/HostLimit.h"
#include "service/gate/LookupPriority.h"
#include "service/monitoring/LookupJournal.h"
#include "service/registry/RegistryConfig.h"
#include "service/registry/RegistryRoute.h"
#include "service/registry/SharedAddresses.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>

#include <functional>

class HostGate;
class Lookup;

// Asks the RDAP or the WHOIS server on a name's route, politely: every server has
// its own gate, and the client who asks waits there in turn with the others. A
// server is what its operator counts as one (all of CentralNic's hosts), or else
// every host name that resolves to the same address. Each failed lookup goes to the
// journal.
class RegistryClient : public QObject
{
    Q_OBJECT

public:
    using Protocol = RegistryRoute::Protocol;
    // The answer, and when it is Unknown why: the host and what happened there
    // ("rdap.denic.de:443: Name nicht auflösbar"), on one line; empty when
    // the lookup was only withdrawn. For Registered, what the reply said of the
    // registration.
    using Done = std::function<void(Answer answer, const QString& reason, const RegistrationDetails& details)>;

    explicit RegistryClient(RegistryConfig config, QObject* parent = nullptr);
    ~RegistryClient() override;

    // The lookup about the ACE name, which ends by calling done; null, and done is
    // never called, when the route has no server for the protocol. done may be called
    // before ask returns, and the lookup is gone soon after.
    Lookup* ask(Protocol protocol, const RegistryRoute& route, const QString& ace, const QHostAddress& client,
                LookupPriority priority, Done done);
    // A check now waits for the look-ahead's lookup: if it has not started yet, it
    // takes the client's turn.
    void promote(Lookup* lookup, const QHostAddress& client);

    // How long a lookup waits for its host's addresses before its host counts as a
    // server of its own.
    static constexpr std::chrono::seconds addressPatience{2};

signals:
    // The host asked to be left alone: by its budget (RegistryRoute::Server), which
    // every host of its server is told under.
    void hostBackedOff(const QString& host);
    // The host's limit went down; notice says to what, and why, for the service's
    // log. byHost: the host throttled or refused us, rather than answered slowly.
    void hostSlowed(const QString& host, const QString& notice, bool byHost);

private:
    struct Unsubmitted
    {
        QHostAddress client;
        LookupPriority priority;
    };

    // To the gate of the server the lookup's host is, once that is known.
    void submit(Lookup* lookup, const RegistryRoute::Server& server, const QHostAddress& client,
                LookupPriority priority);
    // The server's gate, made with the first host's figures that comes to it.
    HostGate* gate(const QString& key, const RegistryRoute::Server& server);

    RegistryConfig m_config;
    // Every RDAP lookup's transfer, so that each host's connections are kept for the next.
    CurlMulti m_network;
    // The deadlines of all lookups, waiting or asked.
    DeadlineQueue m_deadlines;
    QHash<QString, HostGate*> m_gates;
    // By gate: the budgets whose lookups wait there.
    QHash<QString, QSet<QString>> m_budgetsAt;
    SharedAddresses m_addresses;
    // Lookups waiting for their host's addresses.
    QHash<Lookup*, Unsubmitted> m_unsubmitted;
    LookupJournal m_journal;
};
