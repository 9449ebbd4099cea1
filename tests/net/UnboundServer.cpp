/*
 * Runs a private unbound process on loopback for tests that need real DNS replies. The constructor
 * writes a configuration made of a fixed server clause and the caller's zones, then tries ports
 * until one start is seen to succeed. A process that does not report its start within five seconds
 * is killed before the next try.
 */
#include "tests/net/UnboundServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QUdpSocket>

namespace {

quint16 freePort()
{
    QUdpSocket probe;
    // Port 0 lets the system pick a free port, which is released again when probe goes at the
    // return.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Nothing from the system's own unbound.conf, no root hints in use and no
// validator: "." is answered locally, so no question ever leaves.
QByteArray config(quint16 port, const QString& directory)
{
    return "server:\n"
           "    interface: 127.0.0.1\n"
           "    port: " + QByteArray::number(port) + "\n"
           "    outgoing-interface: 127.0.0.1\n"
           "    do-ip6: no\n"
           "    do-not-query-localhost: yes\n"
           "    do-daemonize: no\n"
           "    use-syslog: no\n"
           "    logfile: \"\"\n"
           "    verbosity: 1\n"
           "    chroot: \"\"\n"
           "    username: \"\"\n"
           "    pidfile: \"\"\n"
           "    directory: \"" + directory.toUtf8() + "\"\n"
           "    num-threads: 1\n"
           "    module-config: \"iterator\"\n"
           "    local-zone: \".\" static\n";
}

} // namespace

UnboundServer::UnboundServer(const QByteArray& zones, const QByteArrayList& failingZones)
{
    QByteArray lines = zones + '\n';
    // The forward-zone clauses are kept apart because the first one ends the server clause: the
    // local-zone lines of all failing zones must come before it.
    QByteArray forwards;
    for (const QByteArray& zone : failingZones) {
        // Forwarded to 127.0.0.1 alone, which unbound is told never to ask.
        lines += "    local-zone: \"" + zone + ".\" transparent\n";
        forwards += "forward-zone:\n    name: \"" + zone + ".\"\n    forward-addr: 127.0.0.1@9\n";
    }
    // Another program may take the port between the probe and the start.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (startOn(freePort(), lines + forwards))
            return;
    }
}

UnboundServer::~UnboundServer()
{
    kill();
}

bool UnboundServer::startOn(quint16 port, const QByteArray& zones)
{
    const QString path = m_dir.filePath(QStringLiteral("unbound.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config(port, m_dir.path()) + zones) < 0)
        return false;
    // Unbound reads the file by its path, so the buffered text has to be written out first.
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(UNBOUND), {QStringLiteral("-d"), QStringLiteral("-c"), path});
    QByteArray output;
    const QDeadlineTimer deadline(5000);
    while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_process.waitForReadyRead(100);
        // Output is gathered over the rounds, as the phrase may arrive split between two reads.
        output += m_process.readAll();
        if (output.contains("start of service")) {
            m_port = port;
            return true;
        }
    }
    qWarning("unbound did not start on port %u:\n%s", port, output.constData());
    kill();
    return false;
}

void UnboundServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waiting leaves the process in NotRunning, so that startOn can use m_process again.
    m_process.waitForFinished();
}
