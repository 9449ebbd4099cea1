/*
 * Passes the run's next entries to the built-in service, at most once an interval, reading them
 * only when the timer fires.
 */
#include "app/LookAheadFeed.h"

#include "run/CheckRun.h"
#include "service/CheckServer.h"

LookAheadFeed::LookAheadFeed(const CheckRun& run, CheckServer& service, QObject* parent)
    : QObject(parent), m_run(run), m_service(service)
{
    m_show.setSingleShot(true);
    m_show.setInterval(interval);
    connect(&m_show, &QTimer::timeout, this, &LookAheadFeed::show);
    connect(&run, &CheckRun::upcomingChanged, this, [this] {
        if (!m_show.isActive())
            m_show.start();
    });
    connect(&run, &CheckRun::upcomingDropped, this, [this] {
        // Stopped first, so that a waiting show() cannot bring entries back after the drop.
        m_show.stop();
        m_service.dropLookAhead();
    });
}

void LookAheadFeed::show()
{
    m_service.lookAhead(m_run.upcomingEntries(entriesShown));
}
