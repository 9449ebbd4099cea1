/*
 * Turns watched process signals into one request; a different signal arriving later is ignored.
 */
#include "cli/Interruption.h"

#include <csignal>

Interruption::Interruption(QObject* parent) : QObject(parent)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        m_signals.watch(signal, ProcessSignals::Repeat::Once);
    connect(&m_signals, &ProcessSignals::received, this, [this](int signal) {
        if (m_signal == 0) {
            // Set before emitting, so that slots already find isRequested() true.
            m_signal = signal;
            emit requested();
        }
    });
}
