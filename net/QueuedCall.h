#pragma once

#include <QObject>

#include <functional>

// A function called once from the event loop, however often it was asked for before
// that: what a C library has done is told from there, never from inside the call of
// whoever set it off, who may not expect to be called back yet.
class QueuedCall
{
public:
    // Held by context, whose end drops a call still to come.
    QueuedCall(QObject* context, std::function<void()> call);

    void ask();

private:
    QObject* m_context;
    std::function<void()> m_call;
    bool m_asked = false;
};
