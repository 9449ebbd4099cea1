#pragma once

#include "core/HostPort.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QList>
#include <QUdpSocket>

#include <functional>
#include <tuple>

// A DNS server on 127.0.0.1 that replies to each question as a test says, or never,
// as a resolver that has gone quiet. It notes the names asked and can hold its
// replies back until release().
class ScriptedDnsServer
{
public:
    enum class Reply {
        None,
        NxDomain,
        Refused,
        Referral,         // the parent zone's own servers: the name's NS in the authority section
        ParentsReferral,  // the authority names the parent, as beside a NODATA
        OtherNamesAnswer, // NS records, but for another name (a CNAME's target)
    };

    ScriptedDnsServer();

    HostPort address() const { return {QStringLiteral("127.0.0.1"), m_socket.localPort()}; }
    void release();

    // The reply to every question, unless script gives one for its name.
    Reply reply = Reply::NxDomain;
    std::function<Reply(const QByteArray& name)> script;
    bool hold = false;
    QByteArrayList asked; // every question that came, retries too

private:
    void read();
    void answer(const QByteArray& query, const QHostAddress& peer, quint16 port);

    QUdpSocket m_socket;
    QList<std::tuple<QByteArray, QHostAddress, quint16>> m_held;
};
