#pragma once

#include "service/gate/ServiceLimits.h"
#include "service/gate/StartBudget.h"

#include <QElapsedTimer>
#include <QList>

#include <memory>

// A registry host's budget kept in this process: starts and running lookups are
// counted here.
class LocalStartBudget : public StartBudget
{
public:
    explicit LocalStartBudget(const ServiceLimits& limits);

    void ask(std::function<void(StartDecision)> decided) override;
    void backOff(std::chrono::milliseconds pause) override;

    StartDecision decide();
    // How long the host still wants to be left alone; zero when it does not.
    std::chrono::milliseconds pauseLeft() const;
    // Counts a start that was allowed elsewhere, so that this budget knows it
    // when it has to decide alone.
    StartPermit record();

private:
    qint64 now() const { return m_clock.elapsed(); }
    // Those at time or before, which are out of the window.
    void forgetStartsBefore(qint64 time);

    int m_inFlight;
    int m_startsPerWindow;
    qint64 m_window;
    QElapsedTimer m_clock;
    QList<qint64> m_recentStarts;
    // Counted by the permits, which may outlive the budget.
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
    qint64 m_backedOffUntil = 0;
};
