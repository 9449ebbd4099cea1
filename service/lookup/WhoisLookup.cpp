#include "service/lookup/WhoisLookup.h"
#include "service/lookup/WhoisDetails.h"

#include <QTcpSocket>

namespace {

// Replies are a few kilobytes of text; a server that keeps talking is broken.
constexpr qsizetype longestReply = 256 * 1024;

// In the words RDAP's failures use, where libcurl tells the same cases apart.
QString socketFailure(QAbstractSocket::SocketError error, const QString& detail)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Name nicht auflösbar");
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Verbindung abgelehnt");
    default:
        return QStringLiteral("Verbindung gestört (%1)").arg(detail);
    }
}

} // namespace

WhoisLookup::WhoisLookup(HostPort address, const WhoisServer& server, QString name,
                         DeadlineQueue& deadlines, std::chrono::milliseconds timeout, QObject* parent)
    : Lookup(std::move(name), deadlines, timeout, parent), m_address(std::move(address)), m_server(server)
{
}

void WhoisLookup::send()
{
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this,
            [this] { m_socket->write(m_server.queryFor(name())); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_reply += m_socket->readAll();
        if (m_reply.size() > longestReply)
            abandon(QStringLiteral("Antwort länger als %1 KiB").arg(longestReply / 1024));
    });
    // The server ends its reply by closing the connection; any other error
    // (refused, reset, unreachable) leaves no reply to read.
    connect(m_socket, &QTcpSocket::disconnected, this, &WhoisLookup::replyEnded);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            replyEnded();
            return;
        }
        if (error == QAbstractSocket::ConnectionRefusedError)
            emit refused();
        abandon(socketFailure(error, m_socket->errorString()));
    });
    m_socket->connectToHost(m_address.host, m_address.port);
}

void WhoisLookup::stop()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void WhoisLookup::replyEnded()
{
    // Both the error and the disconnect report the end; the reply is read once.
    m_socket->disconnect(this);
    m_reply += m_socket->readAll();
    switch (m_server.read(m_reply, name())) {
    case WhoisServer::Reading::Free:
        finish(Answer::Free);
        break;
    case WhoisServer::Reading::Registered:
        finishRegistered(WhoisDetails::read(m_reply));
        break;
    case WhoisServer::Reading::Throttled:
        emit throttled(std::nullopt);
        finish(Answer::Unknown, QStringLiteral("Antwort meldet zu viele Anfragen"));
        break;
    case WhoisServer::Reading::OverDailyLimit:
        emit overDailyLimit(m_server.restOfDay(QDateTime::currentDateTimeUtc()));
        finish(Answer::Unknown, QStringLiteral("Antwort meldet das Tageslimit erreicht"));
        break;
    case WhoisServer::Reading::Unclear:
        finish(Answer::Unknown, m_reply.isEmpty() ? QStringLiteral("Verbindung ohne Antwort beendet")
                                                  : QStringLiteral("Antwort unlesbar: weder frei noch vergeben"));
        break;
    }
}
