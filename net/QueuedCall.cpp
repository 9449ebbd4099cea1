/*
 * Folds repeated asks into one queued call on the context's event loop.
 */
#include "net/QueuedCall.h"

QueuedCall::QueuedCall(QObject* context, std::function<void()> call)
    : m_context(context), m_call(std::move(call))
{
}

void QueuedCall::ask()
{
    if (m_asked)
        return;
    m_asked = true;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // Cleared before the call, so that an ask from inside it queues another.
            m_asked = false;
            m_call();
        },
        Qt::QueuedConnection);
}
