#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// Whether a resolver is worth asking. After several questions in a row whose first
// try had no reply (a resolver that is dead, or too slow to tell anything in time), it
// rests: nothing new is asked of it. After the rest, one question tries it; a prompt
// reply to that, or to any question, makes it answering again, another miss a rest.
class DnsHealth : public QObject
{
    Q_OBJECT

public:
    static constexpr int missesForRest = 3;

    explicit DnsHealth(std::chrono::milliseconds rest, QObject* parent = nullptr);

    // Whether a new question may go now: not while it rests, nor beside the one
    // that tries it after a rest.
    bool asks() const { return m_state == State::Answering || (m_state == State::Trying && !m_trialOut); }
    bool isAnswering() const { return m_state == State::Answering; }
    // A question goes to the resolver.
    void asking();
    // A question's first try has ended (DnsResolver::firstTryEnded).
    void ended(bool promptly);

signals:
    // It stops answering, and rests for a while between tries; and it answers again.
    void resting();
    void answering();

private:
    enum class State { Answering, Resting, Trying };

    void rest();

    std::chrono::milliseconds m_rest;
    QTimer m_restEnds;
    State m_state = State::Answering;
    int m_missesInRow = 0;
    bool m_trialOut = false;
};
