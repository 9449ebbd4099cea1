#pragma once

#include "contract/Answer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class RegistryClient;

// Whether a registry's RDAP 404s can be believed. A base URL that has moved, or a
// server that answers 404 for whatever it does not host, would make every name
// free; so before its 404s count, the server is asked about the registry's canary,
// a name that is certainly registered, and must know it.
class RdapCanary
{
public:
    RdapCanary(RegistryClient& client, std::chrono::milliseconds keepTime);

    // What the canary's answer means: only the domain object shows a server
    // that knows the registry's names.
    static bool passes(Answer answer) { return answer == Answer::Registered; }

    // done(true) when the suffix's RDAP 404s can be believed now. Asks the canary
    // first unless it answered within keepTime; an answer it could not give at
    // all is not kept. done may be called before trust returns.
    void trust(const QString& suffix, std::function<void(bool)> done);
    // After done(false): why the 404s do not count, in German; empty otherwise.
    QString failure(const QString& suffix) const { return m_states.value(suffix).failure; }

private:
    struct State
    {
        bool passed = false;
        qint64 answeredAt = -1; // -1: no answer kept
        QString failure;
        QList<std::function<void(bool)>> waiting;
    };

    void answered(const QString& suffix, Answer answer, const QString& reason);

    RegistryClient& m_client;
    qint64 m_keepTime;
    QElapsedTimer m_clock;
    QHash<QString, State> m_states;
};
