#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Tells systemd how avelin-server is (sd_notify, for Type=notify): ready once it
// listens, alive at half the watchdog interval while its event loop turns, stopping
// once asked to. Does nothing where no service manager listens, or without libsystemd.
class SystemdNotifier : public QObject
{
    Q_OBJECT

public:
    explicit SystemdNotifier(QObject* parent = nullptr);

    // status: one line that systemctl status shows.
    void ready(const QString& status);
    void stopping();

private:
    void notify(const QByteArray& state);

    QTimer m_watchdog;
};
