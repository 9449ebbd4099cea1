#pragma once

#include "service/gate/AdaptiveLimit.h"
#include "service/gate/ServicePolicy.h"
#include "service/gate/StartBudget.h"

#include <QElapsedTimer>
#include <QList>

#include <memory>

// A registry host's budget kept in this process: starts and running lookups are
// counted here, against the host's adapted limit.
class LocalStartBudget : public StartBudget
{
public:
    LocalStartBudget(const ServicePolicy& limits, const HostLimit& ceiling);

    void ask(std::function<void(StartDecision)> decided) override;
    void backOff(std::chrono::milliseconds pause) override;
    void report(AdaptiveLimit::Outcome outcome) override;
    HostLimit limit() const override;

    StartDecision decide();
    // How long the host still wants to be left alone; zero when it does not.
    std::chrono::milliseconds pauseLeft() const;
    // Counts a start that was allowed elsewhere, so that this budget knows it
    // when it has to decide alone.
    StartPermit record();
    // A throttle another instance saw.
    void adopt(const AdaptiveLimit::Slowdown& slowdown) { m_limit.adopt(slowdown); }

    // The clock the limit adapts by, shared with other instances.
    static qint64 wallClock();

private:
    qint64 now() const { return m_clock.elapsed(); }
    // Those at time or before, which are out of the window.
    void forgetStartsBefore(qint64 time);

    AdaptiveLimit m_limit;
    std::chrono::milliseconds m_startWindow;
    std::chrono::milliseconds m_arrivalMargin;
    QElapsedTimer m_clock;
    QList<qint64> m_recentStarts;
    // Counted by the permits, which may outlive the budget.
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
    qint64 m_backedOffUntil = 0;
};
