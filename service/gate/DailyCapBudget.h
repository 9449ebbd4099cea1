#pragma once

#include "service/gate/DayCount.h"
#include "service/gate/StartBudget.h"

#include <QString>

#include <memory>

// A budget with an operator's cap a day on top: no more starts within any 24 hours
// than the operator allows, however the budget beneath would allow them. Each start
// the budget beneath allows is counted where the state is kept (DayCount), so that
// every instance of the service counts in one day, and a restart goes on from it.
// Once the cap is reached the host counts as asking to be left alone until a start
// may be counted again, and every question to it meanwhile is told so.
class DailyCapBudget : public StartBudget
{
public:
    // operatorName names the operator in the reason ("Nominet").
    DailyCapBudget(std::unique_ptr<StartBudget> budget, std::unique_ptr<DayCount> count, int cap,
                   QString operatorName);

    void ask(std::function<void(StartDecision)> decided) override;
    void backOff(std::chrono::milliseconds pause) override { m_budget->backOff(pause); }
    void report(AdaptiveLimit::Outcome outcome) override { m_budget->report(outcome); }
    HostLimit limit() const override { return m_budget->limit(); }

private:
    StartDecision refused(std::chrono::milliseconds left) const;

    std::unique_ptr<StartBudget> m_budget;
    std::unique_ptr<DayCount> m_count;
    int m_cap;
    QString m_operator;
    // Milliseconds since the epoch until which the count has said no: nobody need ask it.
    qint64 m_fullUntil = 0;
};
