#include "net/DnsHealth.h"

DnsHealth::DnsHealth(std::chrono::milliseconds rest, QObject* parent)
    : QObject(parent), m_rest(rest)
{
    m_restEnds.setSingleShot(true);
    connect(&m_restEnds, &QTimer::timeout, this, [this] {
        m_state = State::Trying;
        m_trialOut = false;
    });
}

void DnsHealth::asking()
{
    if (m_state != State::Trying)
        return;
    m_trialOut = true;
    // A trial that never ends, one withdrawn before it went, lets another try after a rest.
    m_restEnds.start(m_rest);
}

void DnsHealth::ended(bool promptly)
{
    if (promptly) {
        m_missesInRow = 0;
        if (std::exchange(m_state, State::Answering) != State::Answering) {
            m_restEnds.stop();
            emit answering();
        }
        return;
    }
    ++m_missesInRow;
    // A miss of the trial, or of any question after the rest, ends it at once.
    if (m_state == State::Trying || (m_state == State::Answering && m_missesInRow >= missesForRest))
        rest();
}

void DnsHealth::rest()
{
    m_restEnds.start(m_rest);
    if (std::exchange(m_state, State::Resting) == State::Answering)
        emit resting();
}
