#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <unordered_map>

// Tells which of a thread's client sockets can be read or written. Qt's event loop
// polls every socket notifier on every pass, poll() over all of them: at a few hundred
// clients that costs more than their requests. On Linux one epoll set holds the
// sockets, and the loop watches that one descriptor; elsewhere each socket gets its
// notifiers. Level-triggered, like a notifier: a socket that is ready is told again
// on the next pass until it is read or written.
class SocketPoller : public QObject
{
    Q_OBJECT

public:
    class Watcher
    {
    public:
        // Also when the connection has ended or failed: the next read or write says so.
        virtual void canRead() = 0;
        virtual void canWrite() = 0;

    protected:
        ~Watcher() = default;
    };

    explicit SocketPoller(QObject* parent = nullptr);
    ~SocketPoller() override;

    // Until remove(), which comes before the descriptor is closed.
    void add(qintptr descriptor, Watcher* watcher, bool read, bool write);
    void change(qintptr descriptor, Watcher* watcher, bool read, bool write);
    void remove(qintptr descriptor);

private:
#ifdef Q_OS_LINUX
    void dispatch();

    int m_epoll = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
#else
    struct Notifiers
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };
    std::unordered_map<qintptr, Notifiers> m_notifiers;
#endif
};
