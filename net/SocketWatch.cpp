/*
 * Keeps a pair of notifiers per socket, made by the first want() and switched or dropped by
 * apply(). Between the two, only the last wish counts.
 */
#include "net/SocketWatch.h"

#include <QSocketNotifier>

SocketWatch::SocketWatch(Ready ready, QObject* parent)
    : QObject(parent), m_ready(std::move(ready))
{
}

void SocketWatch::want(qintptr socket, Directions directions)
{
    // Letting go of a socket never watched must not create notifiers for it.
    if (!directions && !m_sockets.contains(socket))
        return;
    Watch& watch = m_sockets[socket];
    if (!watch.read) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        // A new notifier starts enabled; it stays off until apply().
        watch.read->setEnabled(false);
        watch.write->setEnabled(false);
        connect(watch.read, &QSocketNotifier::activated, this, [this, socket] { m_ready(socket, Direction::Read); });
        connect(watch.write, &QSocketNotifier::activated, this, [this, socket] { m_ready(socket, Direction::Write); });
    }
    watch.wanted = directions;
}

SocketWatch::Directions SocketWatch::wanted(qintptr socket) const
{
    // An unknown socket yields a default Watch, so nothing is wanted.
    return m_sockets.value(socket).wanted;
}

void SocketWatch::apply()
{
    for (auto watch = m_sockets.begin(); watch != m_sockets.end();) {
        watch->read->setEnabled(watch->wanted.testFlag(Direction::Read));
        watch->write->setEnabled(watch->wanted.testFlag(Direction::Write));
        if (watch->wanted) {
            ++watch;
            continue;
        }
        watch->read->deleteLater();
        watch->write->deleteLater();
        // erase() returns the next entry, so the loop advances only for sockets it keeps.
        watch = m_sockets.erase(watch);
    }
}
