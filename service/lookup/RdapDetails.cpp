/*
 * Reads the registrar's name, two dates and the status values out of an RDAP domain object. Qt's
 * JSON accessors turn a missing member or a wrong type into an empty value, so a malformed part
 * leaves its field empty and the rest is still read.
 */
#include "service/lookup/RdapDetails.h"

#include <QJsonArray>
#include <QJsonObject>

using L = QLatin1StringView;

namespace {

// The vCard's formatted name (jCard, RFC 7095): ["vcard", [["fn", {}, "text", "NAME"], ...]].
QString formattedName(const QJsonObject& entity)
{
    // Index 1 skips the "vcard" tag. In [["version", {}, "text", "4.0"], ["fn", {}, "text",
    // "Example  Registrar"]] the second entry matches and gives "Example Registrar", its double
    // space reduced to one.
    const QJsonArray properties = entity.value(L("vcardArray")).toArray().at(1).toArray();
    for (const QJsonValue& property : properties) {
        const QJsonArray fields = property.toArray();
        if (fields.at(0).toString() == u"fn" && fields.at(3).isString())
            return fields.at(3).toString().simplified();
    }
    return QString();
}

QString registrarOf(const QJsonObject& domain)
{
    for (const QJsonValue& value : domain.value(L("entities")).toArray()) {
        const QJsonObject entity = value.toObject();
        if (entity.value(L("roles")).toArray().contains(QJsonValue(L("registrar"))))
            return formattedName(entity);
    }
    return QString();
}

QDateTime eventDate(const QJsonObject& domain, QLatin1StringView action)
{
    for (const QJsonValue& value : domain.value(L("events")).toArray()) {
        const QJsonObject event = value.toObject();
        if (event.value(L("eventAction")).toString() == action) {
            // A matching event whose date does not parse is passed over, so a later one with the
            // same action can still count. 2024-05-01T02:00:00+02:00 comes back as midnight UTC.
            const QDateTime at = QDateTime::fromString(event.value(L("eventDate")).toString(), Qt::ISODateWithMs);
            if (at.isValid())
                return at.toUTC();
        }
    }
    return QDateTime();
}

} // namespace

namespace RdapDetails {

RegistrationDetails read(const QJsonObject& domain)
{
    RegistrationDetails details;
    details.registrar = registrarOf(domain);
    details.registered = eventDate(domain, L("registration"));
    details.expires = eventDate(domain, L("expiration"));
    for (const QJsonValue& status : domain.value(L("status")).toArray()) {
        const QString text = status.toString().simplified();
        // Values "active", " active " and "" leave a single "active", and the order of first
        // appearance is kept.
        if (!text.isEmpty() && !details.statuses.contains(text))
            details.statuses.append(text);
    }
    return details;
}

} // namespace RdapDetails
