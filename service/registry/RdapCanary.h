#pragma once

#include "contract/Answer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class RegistryClient;
struct RegistryRoute;

// Whether a registry's RDAP 404s can be believed. A base URL that has moved, or a
// server that answers 404 for whatever it does not host, would make every name
// free; so before its 404s count, the server is asked about the registry's canary,
// a name that is certainly registered, and must know it.
//
// Such a server can change at any moment, so a canary that passed vouches only
// for the 404s of a short while after; then the next 404 waits for a fresh
// answer. The canary is asked only for a 404, at most once a vouch time: the load
// it adds stays one request a minute per registry, and none while no 404s come.
class RdapCanary
{
public:
    RdapCanary(RegistryClient& client, std::chrono::milliseconds vouchTime);

    // What the canary's answer means: only the domain object shows a server
    // that knows the registry's names.
    static bool passes(Answer answer) { return answer == Answer::Registered; }

    // done(true) when the route's RDAP 404s can be believed now. Asks the canary
    // first unless it answered within the vouch time; while it is being asked,
    // done waits for its answer. A canary that could not answer is not asked
    // again within the vouch time, and vouches for nothing meanwhile. done may be
    // called before trust returns.
    void trust(const RegistryRoute& route, std::function<void(bool)> done);
    // The server answered 404 for the canary itself: it fails at once, and its
    // answer still under way, whatever it is, cannot undo that.
    void fail(const RegistryRoute& route);
    // Nothing any canary said is believed any more: the next 404 of each TLD waits for
    // a fresh answer. Those being asked are told as they would have been.
    void askAfresh();
    // After done(false): why the 404s do not count, in German; empty otherwise.
    QString failure(const QString& suffix) const { return m_states.value(suffix).failure; }

private:
    struct State
    {
        bool passed = false;
        qint64 answeredAt = -1; // -1: no answer kept
        qint64 askedAt = -1;    // -1: never asked
        bool asking = false;
        bool failedWhileAsking = false;
        // Asked of a server the TLD may no longer be at: its answer is kept for none
        // but those waiting for it.
        bool askedBeforeRefresh = false;
        QString failure;
        QList<std::function<void(bool)>> waiting;
    };

    void answered(const RegistryRoute& route, Answer answer, const QString& reason);
    bool isRecent(qint64 at) const;

    RegistryClient& m_client;
    qint64 m_vouchTime;
    QElapsedTimer m_clock;
    QHash<QString, State> m_states;
};
