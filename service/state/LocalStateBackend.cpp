/*
 * Hands out new stores, budgets and day counts, each owned by its caller; only the day count is
 * given a place on disk, and only when a state folder is set.
 */
#include "service/state/LocalStateBackend.h"
#include "service/state/LocalAnswerStore.h"
#include "service/gate/LocalDayCount.h"
#include "service/gate/LocalStartBudget.h"

#include <QUrl>

std::unique_ptr<AnswerStore> LocalStateBackend::answerStore(const ServicePolicy& limits, const QByteArray&)
{
    return std::make_unique<LocalAnswerStore>(limits);
}

std::unique_ptr<StartBudget> LocalStateBackend::startBudget(const QString&, const ServicePolicy& limits,
                                                           const HostLimit& ceiling)
{
    return std::make_unique<LocalStartBudget>(limits, ceiling);
}

std::unique_ptr<DayCount> LocalStateBackend::dayCount(const QString& budget, int cap)
{
    return std::make_unique<LocalDayCount>(cap, m_folder.isEmpty() ? QString() : dayCountFile(m_folder, budget));
}

// Percent-encoding turns "whois.example:43" into "whois.example%3A43" and a slash into %2F, so a
// budget cannot add a directory level. Changing this scheme would leave the counts in existing
// files behind.
QString LocalStateBackend::dayCountFile(const QString& folder, const QString& budget)
{
    // A budget is an operator's name or "HOST:PORT": one file name either way.
    return folder + QStringLiteral("/daily-caps/") + QString::fromLatin1(QUrl::toPercentEncoding(budget));
}
