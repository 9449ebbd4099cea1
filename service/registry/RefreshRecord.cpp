/*
 * Stores the state of the last refresh as a small JSON object and works out when the next is due.
 * The keys in write and read must stay the same, since a key not found silently gives an empty or
 * zero field. An unreadable or unparsable file ends as a default record without a due date.
 */
#include "service/registry/RefreshRecord.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace std::chrono;

QDateTime RefreshRecord::dueAt() const
{
    if (!checked.isValid())
        return {};
    // The longer span wins: a maxAge of 3600 s still gives a full day, 172800 s gives two.
    return checked.addSecs(std::max<seconds>(maxAge, hours(24)).count());
}

RefreshRecord RefreshRecord::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    RefreshRecord record;
    record.checked = QDateTime::fromString(object.value(QLatin1StringView("checked")).toString(), Qt::ISODate);
    record.source = object.value(QLatin1StringView("source")).toString();
    record.lastModified = object.value(QLatin1StringView("lastModified")).toString().toLatin1();
    record.maxAge = seconds(object.value(QLatin1StringView("maxAge")).toInteger());
    return record;
}

Result<void> RefreshRecord::write(const QString& path) const
{
    const QJsonObject object{
        {QStringLiteral("checked"), checked.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("source"), source},
        {QStringLiteral("lastModified"), QString::fromLatin1(lastModified)},
        {QStringLiteral("maxAge"), qint64(maxAge.count())},
    };
    // QSaveFile replaces the old record only in commit(), so a failed write leaves it intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
        return Failure{QStringLiteral("„%1“ lässt sich nicht schreiben: %2.").arg(path, file.errorString())};
    return {};
}
