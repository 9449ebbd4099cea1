/*
 * Puts a daily cap on top of another budget. A question passes up to three stages: the remembered
 * end of a full day, the budget beneath, and then the count, which alone can turn an allowed start
 * into a refusal. Back-offs and outcomes go straight to the budget beneath.
 */
#include "service/gate/DailyCapBudget.h"

#include "core/LocalTime.h"

#include <QDateTime>
#include <QLocale>

using namespace std::chrono;

DailyCapBudget::DailyCapBudget(std::unique_ptr<StartBudget> budget, std::unique_ptr<DayCount> count, int cap,
                               QString operatorName)
    : m_budget(std::move(budget)), m_count(std::move(count)), m_cap(cap), m_operator(std::move(operatorName))
{
}

// decided may run before this returns, as it does while m_fullUntil is still ahead.
void DailyCapBudget::ask(std::function<void(StartDecision)> decided)
{
    if (const qint64 left = m_fullUntil - QDateTime::currentMSecsSinceEpoch(); left > 0) {
        decided(refused(milliseconds(left)));
        return;
    }
    // Counted once the budget beneath allows the start, never for a start that waits.
    m_budget->ask([this, decided = std::move(decided)](StartDecision decision) {
        if (decision.verdict != StartDecision::Verdict::Start) {
            decided(std::move(decision));
            return;
        }
        // std::function needs a lambda that can be copied, so the decision and its permit are
        // shared rather than moved in.
        auto allowed = std::make_shared<StartDecision>(std::move(decision));
        m_count->take([this, decided, allowed](DayCount::Taken full) {
            if (!full) {
                decided(std::move(*allowed));
                return;
            }
            // The lookup will not start, so its permit goes back before the caller hears of the
            // refusal.
            allowed->permit.release();
            m_fullUntil = QDateTime::currentMSecsSinceEpoch() + full->count();
            decided(refused(*full));
        });
    });
}

// HostGate passes a reason that is not empty on to the waiting lookups in place of its own pause
// text.
StartDecision DailyCapBudget::refused(milliseconds left) const
{
    const QString until = LocalTime::at(QDateTime::currentMSecsSinceEpoch() + left.count())
                              .toString(QStringLiteral("dd.MM. HH:mm"));
    return {StartDecision::Verdict::BackedOff, left, {},
            QStringLiteral("%1 erlaubt %2 Abfragen in 24 Stunden, die sind gestellt; wieder ab %3")
                .arg(m_operator, QLocale(QLocale::German).toString(m_cap), until)};
}
