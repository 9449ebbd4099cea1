/*
 * Turns the first SIGINT into a single requested() signal and keeps the fact for isRequested() to
 * report later.
 */
#include "cli/Interruption.h"

#include <csignal>

Interruption::Interruption(QObject* parent) : QObject(parent)
{
    m_signals.watch(SIGINT, ProcessSignals::Repeat::Once);
    connect(&m_signals, &ProcessSignals::received, this, [this] {
        if (!std::exchange(m_requested, true))
            emit requested();
    });
}
