#pragma once

#include "service/gate/StartBudget.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// A budget with an operator's cap a day on top: no more starts within any 24 hours
// than the operator allows, however the budget beneath would allow them. Once the
// cap is reached the host counts as asking to be left alone until the oldest start
// of the 24 hours is a day old, and every question to it meanwhile is told so.
// Counted in this process: each running service, and each run of avelin-check, by
// itself.
class DailyCapBudget : public StartBudget
{
public:
    // operatorName names the operator in the reason ("Nominet").
    DailyCapBudget(std::unique_ptr<StartBudget> budget, int cap, QString operatorName);

    void ask(std::function<void(StartDecision)> decided) override;
    void backOff(std::chrono::milliseconds pause) override { m_budget->backOff(pause); }
    void report(AdaptiveLimit::Outcome outcome) override { m_budget->report(outcome); }
    HostLimit limit() const override { return m_budget->limit(); }

    // The window it counts in.
    static constexpr std::chrono::hours day{24};

private:
    std::unique_ptr<StartBudget> m_budget;
    int m_cap;
    QString m_operator;
    // Milliseconds since the epoch, oldest first; at most the cap's worth.
    QList<qint64> m_starts;
};
