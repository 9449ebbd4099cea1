/*
 * Writes and reads HTTP dates with one pattern and the C locale.
 */
#include "core/HttpDate.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace {

const QString format = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'");

} // namespace

QByteArray HttpDate::write(const QDateTime& at)
{
    return QLocale::c().toString(at.toUTC(), format).toLatin1();
}

QDateTime HttpDate::read(QByteArrayView text)
{
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(text), format);
    // GMT is literal text to the pattern, so the parsed time counts as local until this.
    if (at.isValid())
        at.setTimeZone(QTimeZone::utc());
    return at;
}
