/*
 * Tells watchers when their sockets are ready, in one of two ways. On Linux the sockets sit in an
 * epoll set, whose own descriptor turns readable when one of them has something to report; a
 * single notifier on it runs dispatch, which calls the watchers. Elsewhere a pair of notifiers per
 * socket calls the watcher directly. Both hold the watcher as a bare pointer, so it has to outlive
 * its registration.
 */
#include "service/http/SocketPoller.h"

#ifdef Q_OS_LINUX
#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

quint32 eventsFor(bool read, bool write)
{
    return (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
}

} // namespace

SocketPoller::SocketPoller(QObject* parent) : QObject(parent), m_epoll(::epoll_create1(EPOLL_CLOEXEC))
{
    if (m_epoll < 0)
        qFatal("epoll_create1: %s", qPrintable(qt_error_string(errno)));
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SocketPoller::dispatch);
}

SocketPoller::~SocketPoller()
{
    // The notifier goes first, so that it never watches a descriptor that is already closed.
    m_notifier.reset();
    ::close(m_epoll);
}

void SocketPoller::add(qintptr descriptor, Watcher* watcher, bool read, bool write)
{
    // The kernel hands this pointer back with each event, so dispatch needs no lookup by
    // descriptor.
    epoll_event event{eventsFor(read, write), {.ptr = watcher}};
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, int(descriptor), &event);
}

void SocketPoller::change(qintptr descriptor, Watcher* watcher, bool read, bool write)
{
    epoll_event event{eventsFor(read, write), {.ptr = watcher}};
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, int(descriptor), &event);
}

void SocketPoller::remove(qintptr descriptor)
{
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, int(descriptor), nullptr);
}

void SocketPoller::dispatch()
{
    // Each watcher a socket's, alive until the loop's next pass: a connection that
    // closes is deleted later, and a closed one is told nothing more.
    std::array<epoll_event, 256> events;
    // The timeout of 0 collects what is ready now without blocking the loop. A result of -1 skips
    // the loop below, and sockets beyond the 256 that fit are reported on a later pass.
    const int ready = ::epoll_wait(m_epoll, events.data(), int(events.size()), 0);
    for (int i = 0; i < ready; ++i) {
        auto* watcher = static_cast<Watcher*>(events[std::size_t(i)].data.ptr);
        const quint32 happened = events[std::size_t(i)].events;
        // Epoll reports errors and hang-ups even when neither direction was asked for, so they go
        // to both calls. One event can thus bring canWrite and then canRead to the same watcher.
        if (happened & (EPOLLOUT | EPOLLERR | EPOLLHUP))
            watcher->canWrite();
        if (happened & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP))
            watcher->canRead();
    }
}

#else

SocketPoller::SocketPoller(QObject* parent) : QObject(parent)
{
}

SocketPoller::~SocketPoller() = default;

void SocketPoller::add(qintptr descriptor, Watcher* watcher, bool read, bool write)
{
    Notifiers& notifiers = m_notifiers[descriptor];
    notifiers.read = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    notifiers.write = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Write);
    connect(notifiers.read.get(), &QSocketNotifier::activated, this, [watcher] { watcher->canRead(); });
    connect(notifiers.write.get(), &QSocketNotifier::activated, this, [watcher] { watcher->canWrite(); });
    // A new QSocketNotifier starts enabled, so both are switched here to what the caller asked
    // for.
    change(descriptor, watcher, read, write);
}

// The watcher stays the one that add connected; an unknown descriptor is ignored.
void SocketPoller::change(qintptr descriptor, Watcher*, bool read, bool write)
{
    const auto found = m_notifiers.find(descriptor);
    if (found == m_notifiers.end())
        return;
    // Each switch costs the glib loop a wake-up: only when it changes.
    if (found->second.read->isEnabled() != read)
        found->second.read->setEnabled(read);
    if (found->second.write->isEnabled() != write)
        found->second.write->setEnabled(write);
}

void SocketPoller::remove(qintptr descriptor)
{
    m_notifiers.erase(descriptor);
}

#endif
