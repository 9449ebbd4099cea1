#pragma once

#include <QtGlobal>

#include <deque>

// How fast questions may go to one resolver: at most maxInFlight unanswered at once
// and perSecond in any second, so that a long list is never taken for an attack.
// Times are milliseconds on any one steady clock.
class DnsPacing
{
public:
    DnsPacing(int maxInFlight, int perSecond);

    // How long from now until the next question may go: 0 at once, -1 not before
    // one in flight ends.
    qint64 wait(qint64 now) const;
    void started(qint64 now);
    void ended();

    int inFlight() const { return m_inFlight; }
    int peakInFlight() const { return m_peakInFlight; }

private:
    int m_maxInFlight;
    int m_perSecond;
    int m_inFlight = 0;
    int m_peakInFlight = 0;
    std::deque<qint64> m_starts; // the last perSecond starts, oldest first
};
