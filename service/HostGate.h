#pragma once

#include "service/ServiceLimits.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

class Lookup;

// The lookups for one registry host: only a few at a time and a few a second,
// and none at all while the host has asked to be left alone.
class HostGate : public QObject
{
    Q_OBJECT

public:
    explicit HostGate(const ServiceLimits& limits, QObject* parent = nullptr);

    // Starts the lookup when the host's turn comes, or ends it as Unknown at
    // once while the host is backed off: waiting out a back-off would hold the
    // check longer than its deadline anyway.
    void submit(Lookup* lookup);

private:
    void pump();
    void lookupEnded(Lookup* lookup);
    void backOff(std::optional<std::chrono::seconds> retryAfter);
    bool isBackedOff() const;

    ServiceLimits m_limits;
    QElapsedTimer m_clock;
    QList<QPointer<Lookup>> m_waiting;
    QList<qint64> m_recentStarts;
    int m_running = 0;
    qint64 m_backedOffUntil = 0;
    QTimer m_nextStart;
};
