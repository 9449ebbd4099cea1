#pragma once

#include "net/DnsDelegation.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class DnsResolver;

// Whether a delegation under a suffix can be believed. A wildcard zone, or a resolver
// that answers every name itself, would show every name delegated; one that has lost
// the suffix shows none. So a random name under the suffix must come back NXDOMAIN,
// and the registry's own name, certainly delegated, must come back delegated.
class DnsCanary
{
public:
    struct Verdict
    {
        bool passed = false;
        QString randomName;
        QString registryName;
        DnsDelegation random;   // must be NotDelegated
        DnsDelegation registry; // must be Delegated

        // What it found, for --probe and the log: "antwortet richtig", or why not.
        QString finding() const;
    };

    DnsCanary(DnsResolver& resolver, std::chrono::milliseconds keepTime);

    // told(suffix, verdict) for each verdict worked out from now on, once, before
    // those waiting for it hear it; a kept one is not told again.
    void tellVerdicts(std::function<void(const QString& suffix, const Verdict& verdict)> told);

    // done(verdict) once DNS has shown whether its delegations under suffix can be
    // believed now. Asks both names first unless both replied within keepTime; a
    // verdict that lacks a reply is not kept. done may be called before trust returns.
    void trust(const QString& suffix, const QString& registryName, std::function<void(const Verdict&)> done);

private:
    struct State
    {
        Verdict verdict;
        qint64 answeredAt = -1; // -1: no verdict kept
        int unanswered = 0;
        QList<std::function<void(const Verdict&)>> waiting;
    };

    void answered(const QString& suffix);

    DnsResolver& m_resolver;
    std::function<void(const QString&, const Verdict&)> m_told;
    qint64 m_keepTime;
    QElapsedTimer m_clock;
    QHash<QString, State> m_states;
    // Whoever its questions are asked for: the answers go with the canary.
    QObject m_context;
};
