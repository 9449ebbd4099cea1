#pragma once

#include "core/HostPort.h"
#include "service/lookup/Lookup.h"
#include "service/lookup/WhoisServer.h"

#include <QByteArray>

class QTcpSocket;

// Asks a WHOIS server (RFC 3912, TCP port 43) about one domain: one query line,
// then the reply until the server closes the connection.
class WhoisLookup : public Lookup
{
    Q_OBJECT

public:
    WhoisLookup(HostPort address, const WhoisServer& server, QString name, DeadlineQueue& deadlines,
                std::chrono::milliseconds timeout, QObject* parent = nullptr);

private:
    void send() override;
    void stop() override;
    void replyEnded();

    HostPort m_address;
    const WhoisServer& m_server;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_reply;
};
