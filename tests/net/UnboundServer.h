#pragma once

#include "net/DnsSetting.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>
#include <QTemporaryDir>

// An unbound of the test's own on 127.0.0.1 at a free port that answers only from
// the zones it is given: every other name is NXDOMAIN, and it never asks another
// server, on this machine or beyond. Started by the constructor.
class UnboundServer
{
public:
    // zones: unbound.conf lines for its server clause ("local-zone: ...", "local-data:
    // ..."). Questions for a failing zone and the names below it fail with SERVFAIL.
    explicit UnboundServer(const QByteArray& zones, const QByteArrayList& failingZones = {});
    ~UnboundServer();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    HostPort address() const { return {QStringLiteral("127.0.0.1"), m_port}; }
    // Ends it at once, as a crash would.
    void kill();

private:
    bool startOn(quint16 port, const QByteArray& zones);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
