/*
 * Builds DNS replies byte by byte for the questions that reach a local UDP socket. read() notes
 * the name of each datagram, then passes it to answer() or, while hold is set, keeps it with its
 * sender for release(). The reply reuses the question's own header and question section, so that
 * its ID and name match what the asker sent.
 */
#include "tests/net/ScriptedDnsServer.h"

namespace {

QByteArray encodedName(const QByteArray& name)
{
    QByteArray encoded;
    for (const QByteArray& label : name.split('.')) {
        encoded += char(label.size());
        encoded += label;
    }
    return encoded + '\0';
}

QByteArray nsRecord(const QByteArray& owner, quint32 ttl, const QByteArray& target)
{
    const QByteArray data = encodedName(target);
    QByteArray record = encodedName(owner);
    // Type NS, class IN, the TTL with its high byte first, then the data length. The length's high
    // byte is fixed at 0, so the encoded target must stay below 256 bytes.
    const unsigned char fixed[10] = {0, 2, 0, 1, uchar(ttl >> 24), uchar(ttl >> 16), uchar(ttl >> 8), uchar(ttl),
                                     0, uchar(data.size())};
    return record + QByteArray(reinterpret_cast<const char*>(fixed), sizeof fixed) + data;
}

QByteArray questionName(const QByteArray& query)
{
    QByteArrayList labels;
    // The name starts after the 12-byte header. For taken.de the length bytes are 5 at 12, 2 at 18
    // and the closing 0 at 21.
    for (qsizetype at = 12; at < query.size() && query[at] != 0; at += 1 + query[at])
        labels.append(query.mid(at + 1, query[at]));
    return labels.join('.');
}

} // namespace

ScriptedDnsServer::ScriptedDnsServer()
{
    m_socket.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { read(); });
}

void ScriptedDnsServer::release()
{
    // Cleared first, so that questions still to come are answered on arrival. Held ones get the
    // reply set now, not the one set when they came.
    hold = false;
    for (const auto& [query, peer, port] : std::exchange(m_held, {}))
        answer(query, peer, port);
}

void ScriptedDnsServer::read()
{
    while (m_socket.hasPendingDatagrams()) {
        QHostAddress peer;
        quint16 port = 0;
        QByteArray query(int(m_socket.pendingDatagramSize()), '\0');
        m_socket.readDatagram(query.data(), query.size(), &peer, &port);
        asked.append(questionName(query));
        if (hold)
            m_held.append({query, peer, port});
        else
            answer(query, peer, port);
    }
}

void ScriptedDnsServer::answer(const QByteArray& query, const QHostAddress& peer, quint16 port)
{
    const QByteArray name = questionName(query);
    const Reply reply = script ? script(name) : this->reply;
    if (reply == Reply::None)
        return;
    // Header, name, then type and class: 12 + 10 + 4 = 26 for taken.de. What follows in the query,
    // such as an EDNS record, is cut off, hence the additional count of 0 below.
    const qsizetype questionEnd = 12 + encodedName(name).size() + 4;
    QByteArray records;
    int answers = 0;
    int authority = 0;
    int rcode = 0;
    switch (reply) {
    case Reply::None:
        break;
    case Reply::NxDomain:
        rcode = 3;
        break;
    case Reply::Refused:
        rcode = 5;
        break;
    case Reply::Referral:
        records = nsRecord(name, 7200, "a.nic.example") + nsRecord(name, 3600, "b.nic.example");
        authority = 2;
        break;
    case Reply::ParentsReferral:
        records = nsRecord(name.mid(name.indexOf('.') + 1), 3600, "a.nic.example");
        authority = 1;
        break;
    case Reply::OtherNamesAnswer:
        records = nsRecord("other." + name, 3600, "a.nic.example");
        answers = 1;
        break;
    }
    QByteArray message = query.left(questionEnd) + records;
    message[2] = char(0x80 | (query[2] & 0x01)); // a reply, to the question's recursion wish
    message[3] = char(rcode);
    message[7] = char(answers);
    message[9] = char(authority);
    message[10] = message[11] = 0;
    m_socket.writeDatagram(message, peer, port);
}
