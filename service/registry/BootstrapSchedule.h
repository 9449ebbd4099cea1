#pragma once

#include "net/CurlMulti.h"
#include "service/registry/BootstrapRefresh.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

// The running service's refresh of the RDAP bootstrap: at most once a day, later if
// IANA says its copy stays fresh longer, and an hour after a refresh that failed. The
// first comes a while after the start, so that a service started for a moment, or
// restarted again and again, does not ask IANA each time; the record of the last
// refresh says whether one is due at all.
class BootstrapSchedule : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::minutes usualFirstDelay{10};
    static constexpr std::chrono::hours retryDelay{1};

    BootstrapSchedule(QUrl source, QString target, std::chrono::milliseconds firstDelay = usualFirstDelay,
                      QObject* parent = nullptr);

    // When the next refresh goes out.
    QDateTime nextAt() const { return m_nextAt; }

signals:
    // Each refresh's outcome, for the service's log.
    void refreshed(const BootstrapRefresh::Outcome& outcome);

private:
    void scheduleFrom(const QDateTime& earliest);
    void refresh();

    QUrl m_source;
    QString m_target;
    CurlMulti m_network;
    std::unique_ptr<BootstrapRefresh> m_refresh;
    QTimer m_timer;
    QDateTime m_nextAt;
};
