#pragma once

#include "service/lookup/WhoisServer.h"

#include <QLatin1StringView>
#include <QList>

// The WHOIS servers whose replies were recorded, by the TLD they answer for: how each
// is asked and how its replies read. Only these can tell a free name; every other
// TLD's WHOIS server (IANA's, from the registry data) is read as one never recorded.
namespace WhoisTable {

inline constexpr quint16 whoisPort = 43;

struct Row
{
    QLatin1StringView tld;
    WhoisServer server;
};

const QList<Row>& rows();
const WhoisServer* find(QStringView tld);

} // namespace WhoisTable
