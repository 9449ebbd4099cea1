#pragma once

#include "service/state/redis/RedisAddress.h"

#include <QProcess>
#include <QTemporaryDir>

// A redis-server of the test's own on 127.0.0.1 at a free port, and on a Unix
// socket beside it, that keeps nothing on disk. Started by the constructor; with a
// password, it lets in only who gives it.
class RedisServer
{
public:
    explicit RedisServer(QByteArray password = QByteArray());
    ~RedisServer();

    // Starts it, again on the same port after kill(). False when it would not come up.
    bool start();
    // Ends it at once, as a crash would.
    void kill();
    // Holds it, as an overloaded or swapped-out server holds; resume() lets it go on.
    void pause();
    void resume();

    RedisAddress address(int database = 0) const;
    RedisAddress socketAddress() const;
    // "redis://[:PASSWORD@]127.0.0.1:PORT/DATABASE", as avelin-server takes it.
    QString url(int database = 0) const;

private:
    bool startOn(quint16 port);

    QTemporaryDir m_dir;
    QByteArray m_password;
    QProcess m_process;
    quint16 m_port = 0;
};
