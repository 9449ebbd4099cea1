/*
 * Reduces a WHOIS reply to a RegistrationDetails. read() has WhoisReply split the bytes into
 * normalized lines, then asks it for the fields in the lists below. Registrar and dates are sought
 * list entry by list entry, so a field's place in its list outweighs its place in the reply;
 * statuses keep the reply's order. An absent field, or a date that cannot be read, leaves that
 * detail unset and does not spoil the others.
 */
#include "service/lookup/WhoisDetails.h"
#include "service/lookup/WhoisReply.h"

#include <QLocale>
#include <QRegularExpression>

using L = QLatin1StringView;

namespace {

// In the order in which they are believed: the registry's own dates before the registrar's.
const QList<L> registrarFields{L("Registrar"), L("Sponsoring Registrar"), L("Registrar Name")};
const QList<L> registeredFields{L("Creation Date"), L("Created On"), L("Registration Date"), L("Created"),
                                L("Registered On")};
const QList<L> expiresFields{L("Registry Expiry Date"), L("Expiration Date"), L("Expiry Date"), L("Expires On"),
                             L("Expires"), L("Registrar Registration Expiration Date")};
const QList<L> statusFields{L("Domain Status"), L("Status")};

// The first value of the first of fields that the reply has.
QString firstValue(const WhoisReply& reply, const QList<L>& fields)
{
    for (const L field : fields) {
        const QStringList values = reply.values({field});
        if (!values.isEmpty())
            return values.first();
    }
    return QString();
}

QDateTime firstDate(const WhoisReply& reply, const QList<L>& fields)
{
    // A value that is no date does not end the search: "Creation Date: unknown" beside "Created:
    // 2020-01-02" gives the second.
    for (const L field : fields) {
        for (const QString& value : reply.values({field})) {
            const QDateTime at = WhoisDetails::dateOf(value);
            if (at.isValid())
                return at;
        }
    }
    return QDateTime();
}

} // namespace

namespace WhoisDetails {

RegistrationDetails read(const QByteArray& reply)
{
    const WhoisReply text(reply);
    RegistrationDetails details;
    details.registrar = firstValue(text, registrarFields);
    details.registered = firstDate(text, registeredFields);
    details.expires = firstDate(text, expiresFields);
    for (const QString& value : text.values(statusFields)) {
        const QString status = statusOf(value);
        // Compared after statusOf(), so "ok" with and without an address behind it counts once.
        if (!status.isEmpty() && !details.statuses.contains(status))
            details.statuses.append(status);
    }
    return details;
}

QDateTime dateOf(const QString& value)
{
    QString text = value.trimmed();
    // "2026-12-18 22:31:05" and "2026-12-18T22:31:05.0Z" are ISO 8601 to Qt once the
    // blank is a "T".
    static const QRegularExpression dateThenTime(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d{2}:\\d{2})"));
    text.replace(dateThenTime, QStringLiteral("\\1T\\2"));
    for (const Qt::DateFormat format : {Qt::ISODateWithMs, Qt::ISODate}) {
        QDateTime at = QDateTime::fromString(text, format);
        if (at.isValid()) {
            // A text without a zone is read as local time. setTimeSpec() keeps its figures and
            // only relabels them; toUTC() alone would shift them by the host's offset. A stated
            // offset is converted: 01:00+02:00 becomes 23:00 UTC of the day before.
            if (at.timeSpec() == Qt::LocalTime)
                at.setTimeSpec(Qt::UTC);
            return at.toUTC();
        }
    }
    // The C locale reads "Dec" whatever language the system is set to.
    const QDate day = QLocale::c().toDate(text, QStringLiteral("dd-MMM-yyyy"));
    return day.isValid() ? QDateTime(day, QTime(0, 0), Qt::UTC) : QDateTime();
}

QString statusOf(const QString& value)
{
    // The EPP word, and the address of its explanation after it.
    static const QRegularExpression epp(QStringLiteral("^([a-z]+(?:[A-Z][a-z]+)*)(?:\\s+\\(?https?://\\S*)?$"));
    const QRegularExpressionMatch match = epp.match(value.trimmed());
    if (!match.hasMatch())
        return value.simplified();
    const QString word = match.captured(1);
    if (word == u"ok")
        return QStringLiteral("active");
    QString spelt;
    // Each capital opens a new word: "serverHold" becomes "server hold".
    for (const QChar c : word) {
        if (c.isUpper())
            spelt += u' ';
        spelt += c.toLower();
    }
    return spelt;
}

} // namespace WhoisDetails
