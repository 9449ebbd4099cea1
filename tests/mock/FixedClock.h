#pragma once

#include "run/Clock.h"

// A clock that stands still until the test moves it.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime now = QDateTime(QDate(2026, 12, 18), QTime(12, 57, 18)))
        : m_now(std::move(now)) {}

    QDateTime now() const override { return m_now; }
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};
