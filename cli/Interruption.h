#pragma once

#include "core/ProcessSignals.h"

#include <QObject>

// Ctrl-C as an event: the first one is reported through requested() once the
// event loop runs; a second one ends the program at once, as usual.
class Interruption : public QObject
{
    Q_OBJECT

public:
    explicit Interruption(QObject* parent = nullptr);

    bool isRequested() const { return m_requested; }

signals:
    void requested();

private:
    ProcessSignals m_signals;
    bool m_requested = false;
};
