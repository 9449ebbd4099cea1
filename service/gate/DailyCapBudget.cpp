#include "service/gate/DailyCapBudget.h"

#include "core/LocalTime.h"

#include <QLocale>

using namespace std::chrono;

DailyCapBudget::DailyCapBudget(std::unique_ptr<StartBudget> budget, int cap, QString operatorName)
    : m_budget(std::move(budget)), m_cap(cap), m_operator(std::move(operatorName))
{
}

void DailyCapBudget::ask(std::function<void(StartDecision)> decided)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 dayAgo = now - duration_cast<milliseconds>(day).count();
    while (!m_starts.isEmpty() && m_starts.first() <= dayAgo)
        m_starts.removeFirst();
    if (m_starts.size() >= m_cap) {
        const milliseconds left(m_starts.first() - dayAgo);
        const QString until = LocalTime::at(now + left.count()).toString(QStringLiteral("dd.MM. HH:mm"));
        decided({StartDecision::Verdict::BackedOff, left, {},
                 QStringLiteral("%1 erlaubt %2 Abfragen in 24 Stunden, die sind gestellt; wieder ab %3")
                     .arg(m_operator, QLocale(QLocale::German).toString(m_cap), until)});
        return;
    }
    m_budget->ask([this, decided = std::move(decided)](StartDecision decision) {
        if (decision.verdict == StartDecision::Verdict::Start)
            m_starts.append(QDateTime::currentMSecsSinceEpoch());
        decided(std::move(decision));
    });
}
