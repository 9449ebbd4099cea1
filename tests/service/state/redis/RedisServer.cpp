/*
 * Runs a real redis-server as a child process for tests and controls it with signals. start()
 * tries free ports until the server reports itself ready, and the port that worked is kept in
 * m_port, so a start after kill() uses the same one and addresses handed out earlier stay valid.
 */
#include "tests/service/state/redis/RedisServer.h"

#include <QDeadlineTimer>
#include <QTcpServer>

#include <csignal>

namespace {

quint16 freePort()
{
    // Port 0 lets the system choose; the probe gives the port up again when it goes out of scope.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

RedisServer::RedisServer(QByteArray password) : m_password(std::move(password))
{
    start();
}

RedisServer::~RedisServer()
{
    resume();
    kill();
}

bool RedisServer::start()
{
    if (m_port != 0)
        return startOn(m_port);
    // Another program may take the port between the probe and the start.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (startOn(freePort()))
            return true;
    }
    return false;
}

bool RedisServer::startOn(quint16 port)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // --daemonize no keeps the server itself as the child, so that its output and process id are
    // the ones m_process knows.
    QStringList arguments{QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                          QString::number(port), QStringLiteral("--unixsocket"), m_dir.filePath(QStringLiteral("redis.sock")),
                          QStringLiteral("--save"), QString(), QStringLiteral("--appendonly"), QStringLiteral("no"),
                          QStringLiteral("--dir"), m_dir.path(), QStringLiteral("--daemonize"), QStringLiteral("no")};
    if (!m_password.isEmpty())
        arguments << QStringLiteral("--requirepass") << QString::fromUtf8(m_password);
    m_process.start(QStringLiteral(REDIS_SERVER), arguments);
    QByteArray output;
    const QDeadlineTimer deadline(5000);
    // The output is collected across reads because the ready line may arrive in pieces. A server
    // that exits early, as on a taken port, ends the loop before the five seconds are up.
    while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_process.waitForReadyRead(100);
        output += m_process.readAll();
        if (output.contains("Ready to accept connections")) {
            m_port = port;
            return true;
        }
    }
    qWarning("redis-server did not start on port %u:\n%s", port, output.constData());
    // QProcess cannot be started again while it runs, so a failed attempt must be ended before the
    // next port is tried.
    kill();
    return false;
}

void RedisServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

void RedisServer::pause()
{
    ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void RedisServer::resume()
{
    // With no process the id is 0, and a signal to 0 would go to the test's whole process group.
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

RedisAddress RedisServer::address(int database) const
{
    RedisAddress address;
    address.tcp = {QStringLiteral("127.0.0.1"), m_port};
    address.database = database;
    address.password = m_password;
    return address;
}

RedisAddress RedisServer::socketAddress() const
{
    RedisAddress address;
    address.socketPath = m_dir.filePath(QStringLiteral("redis.sock"));
    address.password = m_password;
    return address;
}

QString RedisServer::url(int database) const
{
    const QString password = m_password.isEmpty() ? QString() : u':' + QString::fromUtf8(m_password) + u'@';
    return QStringLiteral("redis://") + password + QStringLiteral("127.0.0.1:%1/%2").arg(m_port).arg(database);
}
