#pragma once

#include "contract/RegistrationDetails.h"

class QJsonObject;

// The details of a registration that an RDAP domain object (RFC 9083) carries: the
// registrar entity's name, the registration and expiration events, the status values.
namespace RdapDetails {

RegistrationDetails read(const QJsonObject& domain);

} // namespace RdapDetails
