#pragma once

#include "service/gate/LookupPriority.h"
#include "service/gate/ServicePolicy.h"
#include "service/gate/StartBudget.h"

#include "contract/Answer.h"

#include <QElapsedTimer>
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
// one lookup of his each. The look-ahead's lookups come after every waiting check,
// and leave room for one. Tells the budget how each lookup went, so that the host's
// limit adapts.
class HostGate : public QObject
{
    Q_OBJECT

public:
    HostGate(const ServicePolicy& limits, std::unique_ptr<StartBudget> budget, QObject* parent = nullptr);

    // Starts the lookup when its turn comes. A check waits at most as long as the
    // lookups ahead of it could take at the host's limit, each to its timeout; past
    // that it ends as Unknown, unasked. The look-ahead keeps only a few waiting, and
    // withdraws them itself, so its lookups need no such end.
    void submit(Lookup* lookup, const QHostAddress& client, LookupPriority priority);
    // A check now waits for the look-ahead's lookup: if it is still waiting, it takes
    // the client's turn as if submitted for him now. False when the gate holds no
    // such lookup.
    bool promote(Lookup* lookup, const QHostAddress& client);

signals:
    // The host asked to be left alone, or is still being left alone; every lookup
    // that was waiting has ended.
    void backedOff();
    // The host's limit went down, to limit, after a lookup that went as why.
    void slowed(const HostLimit& limit, AdaptiveLimit::Outcome why);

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
    struct Running
    {
        // Holds the lookup's slot until it ends.
        StartPermit permit;
        qint64 startedAt = 0;
        LookupPriority priority = LookupPriority::Check;
        std::optional<AdaptiveLimit::Outcome> refusal;
    };

    // In the client's turn, with its bound on waiting.
    void enqueue(Lookup* lookup, const QHostAddress& client);
    Lookup* takeNext();
    // A check waits, or the look-ahead has room for another lookup.
    bool canStartAny() const;
    void pump();
    void decided(StartDecision decision);
    void lookupEnded(Lookup* lookup, Answer answer);
    void report(const Running& running, Answer answer);
    void leave(const Waiting& waiting);
    void forgetIdleClients();
    void backOff(std::optional<std::chrono::seconds> retryAfter);
    // For the rest of the host's day, as its lookup said.
    void pauseForTheDay(std::chrono::milliseconds restOfDay);
    void abandonWaiting(const QString& reason);

    ServicePolicy m_limits;
    std::unique_ptr<StartBudget> m_budget;
    QElapsedTimer m_clock;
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
    std::unordered_map<Lookup*, Running> m_running;
    int m_aheadRunning = 0;
    // One question to the budget at a time: its answer may take a round trip.
    bool m_asking = false;
    QTimer m_askAgain;
    // Why the host is left alone, where that is more than a pause it asked for: told
    // to every lookup until then.
    QString m_pauseReason;
    qint64 m_pauseReasonUntil = 0;
};
