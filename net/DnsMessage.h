#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The parts of a DNS reply that tell about a delegation: its response code and
// the records of its answer and authority sections, without their data.
struct DnsMessage
{
    struct Record
    {
        QByteArray owner; // as c-ares spells it: no final dot, special bytes escaped
        quint16 type = 0;
        quint16 recordClass = 0;
        quint32 ttl = 0;
    };

    int rcode = 0;
    QList<Record> answers;
    QList<Record> authority;

    // Empty for a message that ends early or whose names do not read.
    static std::optional<DnsMessage> parse(QByteArrayView bytes);
};
