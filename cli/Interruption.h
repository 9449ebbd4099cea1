#pragma once

#include "core/ProcessSignals.h"

#include <QObject>

// Ctrl-C (SIGINT), SIGTERM from a service manager or `timeout`, and SIGHUP from a
// terminal that has gone, as one event: the first of them is reported through
// requested() once the event loop runs; the same signal a second time ends the
// program at once, as usual.
class Interruption : public QObject
{
    Q_OBJECT

public:
    explicit Interruption(QObject* parent = nullptr);

    bool isRequested() const { return m_signal != 0; }
    // The signal that asked first; 0 while none has.
    int signal() const { return m_signal; }

signals:
    void requested();

private:
    ProcessSignals m_signals;
    int m_signal = 0;
};
