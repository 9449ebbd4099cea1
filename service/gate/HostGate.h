#pragma once

#include "service/gate/LookupPriority.h"
#include "service/gate/ServiceLimits.h"
#include "service/gate/StartBudget.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

class Lookup;

// The lookups for one registry host: each starts when the host's budget allows it,
// and none while the host has asked to be left alone. The clients (by address) take
// turns: each lookup waits for its client's earlier ones and for as many of every
// other client's, so that one who asks a lot makes the others wait for no more than
// one lookup of his each. The look-ahead's lookups come after every waiting check.
class HostGate : public QObject
{
    Q_OBJECT

public:
    HostGate(const ServiceLimits& limits, std::unique_ptr<StartBudget> budget, QObject* parent = nullptr);

    // Starts the lookup when its turn comes. Ends a check as Unknown at once when its
    // client already has so many waiting that it could not be asked before its
    // deadline: waiting would only hold the check, and a place in the queue, for
    // nothing. The look-ahead keeps only a few waiting, so its lookups need no such end.
    void submit(Lookup* lookup, const QHostAddress& client, LookupPriority priority);
    // A check now waits for the look-ahead's lookup: if it is still waiting, it takes
    // the client's turn as if submitted for him now. False when the gate holds no
    // such lookup.
    bool promote(Lookup* lookup, const QHostAddress& client);

signals:
    // The host asked to be left alone, or is still being left alone; every lookup
    // that was waiting has ended.
    void backedOff();

private:
    // A lookup's turn: the round it belongs to, then the order of submission.
    using Turn = std::pair<qint64, quint64>;
    struct Client
    {
        qsizetype waiting = 0;
        // The round after the client's last lookup.
        qint64 nextRound = 0;
    };
    struct Waiting
    {
        QHostAddress client;
        Turn turn;
    };

    // In the client's turn; ends the lookup at once when that would come too late.
    void enqueue(Lookup* lookup, const QHostAddress& client);
    Lookup* takeNext();
    bool hasWaiting() const { return !m_queue.empty() || !m_aheadQueue.empty(); }
    void pump();
    void decided(StartDecision decision);
    void lookupEnded(Lookup* lookup);
    void leave(const Waiting& waiting);
    void forgetIdleClients();
    void backOff(std::optional<std::chrono::seconds> retryAfter);
    void abandonWaiting(const QString& reason);

    ServiceLimits m_limits;
    std::unique_ptr<StartBudget> m_budget;
    // How many lookups the host can start within one lookup's deadline.
    qsizetype m_startsWithinDeadline;
    std::map<Turn, QPointer<Lookup>> m_queue;
    QHash<Lookup*, Waiting> m_waiting;
    QHash<QHostAddress, Client> m_clients;
    // The look-ahead's lookups, in the order submitted, started only when no check waits.
    std::map<quint64, QPointer<Lookup>> m_aheadQueue;
    QHash<Lookup*, quint64> m_aheadWaiting;
    qsizetype m_clientsWaiting = 0;
    qsizetype m_forgetAt;
    // The round of the lookup started last.
    qint64 m_round = 0;
    quint64 m_submitted = 0;
    // Each running lookup holds its slot until it ends.
    std::unordered_map<Lookup*, StartPermit> m_running;
    // One question to the budget at a time: its answer may take a round trip.
    bool m_asking = false;
    QTimer m_askAgain;
};
