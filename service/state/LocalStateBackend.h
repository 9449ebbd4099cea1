#pragma once

#include "service/state/StateBackend.h"

#include <QString>

// Everything in this process's memory but the lookups of a day an operator caps, which
// are counted in files in a state folder where one is given: every program that has
// that folder counts in them, and a restart goes on from them. What one service alone,
// avelin-check and the window's own service use.
class LocalStateBackend : public StateBackend
{
public:
    // folder: empty to keep everything in memory.
    explicit LocalStateBackend(QString folder = QString()) : m_folder(std::move(folder)) {}

    std::unique_ptr<AnswerStore> answerStore(const ServicePolicy& limits, const QByteArray& registries) override;
    std::unique_ptr<StartBudget> startBudget(const QString& host, const ServicePolicy& limits,
                                             const HostLimit& ceiling) override;
    std::unique_ptr<DayCount> dayCount(const QString& budget, int cap) override;

    // The budget's file in folder.
    static QString dayCountFile(const QString& folder, const QString& budget);

private:
    QString m_folder;
};
