#include "service/registry/BootstrapSchedule.h"
#include "service/registry/RefreshRecord.h"

using namespace std::chrono;

BootstrapSchedule::BootstrapSchedule(QUrl source, QString target, milliseconds firstDelay, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_target(std::move(target))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BootstrapSchedule::refresh);
    scheduleFrom(QDateTime::currentDateTimeUtc().addMSecs(firstDelay.count()));
}

void BootstrapSchedule::scheduleFrom(const QDateTime& earliest)
{
    const QDateTime due = RefreshRecord::read(RefreshRecord::besides(m_target)).dueAt();
    m_nextAt = due.isValid() && due > earliest ? due : earliest;
    // QTimer counts in int milliseconds, about 24 days; IANA's max-age is a day.
    const qint64 wait = std::clamp<qint64>(QDateTime::currentDateTimeUtc().msecsTo(m_nextAt), 0,
                                           duration_cast<milliseconds>(hours(24 * 20)).count());
    m_timer.start(milliseconds(wait));
}

void BootstrapSchedule::refresh()
{
    m_refresh = std::make_unique<BootstrapRefresh>(m_network, m_source, m_target);
    connect(m_refresh.get(), &BootstrapRefresh::finished, this, [this](const BootstrapRefresh::Outcome& outcome) {
        emit refreshed(outcome);
        const bool failed = outcome.kind == BootstrapRefresh::Outcome::Kind::Kept;
        scheduleFrom(QDateTime::currentDateTimeUtc().addSecs(failed ? duration_cast<seconds>(retryDelay).count() : 0));
        // Not from inside its own signal.
        m_refresh.release()->deleteLater();
    });
    m_refresh->start();
}
