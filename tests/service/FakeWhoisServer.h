#pragma once

#include "core/HostPort.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A WHOIS server on 127.0.0.1: reads one query line, then answers it the way a
// test tells it to.
class FakeWhoisServer : public QObject
{
    Q_OBJECT

public:
    enum class Behaviour {
        Absent,  // not the fake's: the suffix is configured without WHOIS
        Reply,   // sends reply ("%1" becomes the name asked) and closes
        Silent,  // never answers
        Drop,    // closes the connection without a word
        Refused, // nobody listens on the address
    };
    Q_ENUM(Behaviour)

    FakeWhoisServer();

    HostPort address() const;
    Behaviour behaviour = Behaviour::Reply;
    QByteArray reply;

    QList<QByteArray> queries() const { return m_queries; }

private:
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    quint16 m_refusingPort = 0;
    QList<QByteArray> m_queries;
};
