#include "service/SystemdNotifier.h"

#ifdef AVELIN_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

#include <chrono>

SystemdNotifier::SystemdNotifier(QObject* parent) : QObject(parent)
{
#ifdef AVELIN_SYSTEMD
    // A ping from the event loop itself: a loop that hangs no longer pings, and systemd
    // restarts the service.
    uint64_t interval = 0;
    if (sd_watchdog_enabled(0, &interval) > 0) {
        m_watchdog.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::microseconds(interval / 2)));
        connect(&m_watchdog, &QTimer::timeout, this, [this] { notify(QByteArrayLiteral("WATCHDOG=1")); });
    }
#endif
}

void SystemdNotifier::ready(const QString& status)
{
    notify("READY=1\nSTATUS=" + status.toUtf8());
    if (m_watchdog.interval() > 0)
        m_watchdog.start();
}

void SystemdNotifier::stopping()
{
    notify(QByteArrayLiteral("STOPPING=1"));
}

void SystemdNotifier::notify([[maybe_unused]] const QByteArray& state)
{
#ifdef AVELIN_SYSTEMD
    sd_notify(0, state.constData());
#endif
}
