#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class CheckRun;
class CheckServer;

// Shows the window's own service the entries its run will check next, so that the
// service can ask the registries about them ahead of the run; the run and the checks
// it sends stay as they are. The run tells after every step, but they are shown at
// most once an interval: with answers from the cache a run takes thousands of steps a
// second, and reading the next entries after each would cost more than the checks.
class LookAheadFeed : public QObject
{
    Q_OBJECT

public:
    LookAheadFeed(const CheckRun& run, CheckServer& service, QObject* parent = nullptr);

    // Wildcard entries among them stand for ten names each: enough for a few hundred
    // names at every registry host.
    static constexpr qsizetype entriesShown = 256;
    static constexpr std::chrono::milliseconds interval{50};

private:
    void show();

    const CheckRun& m_run;
    CheckServer& m_service;
    QTimer m_show;
};
