#pragma once

#include "contract/RegistrationDetails.h"

#include <QByteArray>

// The details of a registration that a WHOIS reply carries in the fields the registries
// of the table write: registrar, creation and expiry dates, status values. EPP's status
// words ("clientTransferProhibited https://icann.org/epp#…") are written as RDAP writes
// them (RFC 8056: "client transfer prohibited", "ok" as "active"); other values as
// they stand.
namespace WhoisDetails {

RegistrationDetails read(const QByteArray& reply);
// A date as WHOIS servers write it: RFC 3339 or ISO 8601 with or without a time,
// "2026-12-18 22:31:05", or "18-Dec-2026"; times without a zone are UTC. Invalid when
// it is none of those.
QDateTime dateOf(const QString& value);
// A status value as RDAP spells it.
QString statusOf(const QString& value);

} // namespace WhoisDetails
