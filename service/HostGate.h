#pragma once

#include "service/ServiceLimits.h"
#include "service/StartBudget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>

class Lookup;

// The lookups for one registry host, in the order they came: each starts when the
// host's budget allows it, and none while the host has asked to be left alone.
class HostGate : public QObject
{
    Q_OBJECT

public:
    HostGate(const ServiceLimits& limits, std::unique_ptr<StartBudget> budget, QObject* parent = nullptr);

    // Starts the lookup when the host's turn comes, or ends it as Unknown at once
    // while the host is backed off: waiting out a back-off would hold the check
    // longer than its deadline anyway.
    void submit(Lookup* lookup);

private:
    void pump();
    void decided(StartDecision decision);
    void lookupEnded(Lookup* lookup);
    void backOff(std::optional<std::chrono::seconds> retryAfter);
    void abandonWaiting();

    ServiceLimits m_limits;
    std::unique_ptr<StartBudget> m_budget;
    QList<QPointer<Lookup>> m_waiting;
    // Each running lookup holds its slot until it ends.
    std::unordered_map<Lookup*, StartPermit> m_running;
    // One question to the budget at a time: its answer may take a round trip.
    bool m_asking = false;
    QTimer m_askAgain;
};
