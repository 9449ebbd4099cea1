#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// POSIX signals as events on the event loop: the handler only writes the signal's
// number into a pipe, which a notifier hears. One program has one ProcessSignals.
class ProcessSignals : public QObject
{
    Q_OBJECT

public:
    // Once: the first is reported, and a second one does what the signal does by
    // default, as a user pressing Ctrl-C twice expects.
    enum class Repeat { Once, Always };

    explicit ProcessSignals(QObject* parent = nullptr);
    // Every signal watched gets its default action back.
    ~ProcessSignals() override;

    void watch(int signal, Repeat repeat);

signals:
    void received(int signal);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<int> m_watched;
};
