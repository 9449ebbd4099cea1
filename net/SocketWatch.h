#pragma once

#include <QFlags>
#include <QHash>
#include <QObject>

#include <functional>

class QSocketNotifier;

// The sockets of a C library that does its own I/O (libcurl, c-ares, hiredis), watched
// from the event loop of the thread that owns this: the library says which of its
// sockets it wants to read or write, and is called back when one is ready for that.
// Nothing is switched until apply(), once the library's call has returned: libcurl lets
// go of a kept connection and takes it up again within one call, and each notifier
// switched off and on again would cost the event loop a wake-up of its own.
class SocketWatch : public QObject
{
    Q_OBJECT

public:
    enum class Direction { Read = 1, Write = 2 };
    Q_DECLARE_FLAGS(Directions, Direction)
    using Ready = std::function<void(qintptr socket, Direction ready)>;

    explicit SocketWatch(Ready ready, QObject* parent = nullptr);

    // What the library wants of the socket from now on; nothing, when it lets go of it.
    void want(qintptr socket, Directions directions);
    Directions wanted(qintptr socket) const;
    // Switches the notifiers to what was last wanted. A socket wanted for nothing is
    // watched no more; its notifiers may be the ones that called, so they go later.
    void apply();

private:
    struct Watch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        Directions wanted;
    };

    Ready m_ready;
    QHash<qintptr, Watch> m_sockets;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SocketWatch::Directions)
