/*
 * Turns pasted text into the names to check, and the wildcard suffixes into a German phrase. read
 * takes one field at a time, expands wildcards as it goes and returns either the full list or a
 * Failure, never a shortened list.
 */
#include "service/web/NameList.h"
#include "contract/Wildcard.h"
#include "files/FieldReader.h"

#include <QLocale>
#include <QUrl>

namespace NameList {

Result<QStringList> read(QStringView text, const QStringList& wildcardSuffixes)
{
    QStringList names;
    qsizetype count = 0;
    FieldReader fields(text);
    while (!fields.atEnd()) {
        const QString field = fields.next();
        if (field.isEmpty())
            continue;
        if (Wildcard::isExpandable(field)) {
            const QStringList expanded = Wildcard::expanded(field, wildcardSuffixes);
            count += expanded.size();
            // An expansion is added whole or not at all. With 995 names so far and ten suffixes,
            // count becomes 1005 and names stays at 995; counting goes on so that the refusal can
            // tell the full number, while names grows no further.
            if (count <= longest)
                names += expanded;
        } else if (++count <= longest) {
            names.append(field);
        }
    }
    if (count > longest) {
        const QLocale german(QLocale::German, QLocale::Germany);
        return Failure{QStringLiteral("Die Liste steht für %1 Namen (jedes name.* für %2); auf einmal werden "
                                      "höchstens %3 geprüft. Bitte in Teilen prüfen.")
                           .arg(german.toString(count), german.toString(wildcardSuffixes.size()),
                                german.toString(longest))};
    }
    return names;
}

QString underSuffixes(const QStringList& wildcardSuffixes)
{
    QStringList shown;
    // Suffixes come without their dot and may be in ASCII form, so "xn--p1ai" is shown as ".рф".
    for (const QString& suffix : wildcardSuffixes)
        shown.append(u'.' + QUrl::fromAce(suffix.toLatin1(), QUrl::IgnoreIDNWhitelist));
    if (shown.isEmpty())
        return QStringLiteral("unter keiner Endung");
    if (shown.size() == 1)
        return QStringLiteral("unter der Endung ") + shown.first();
    const QString last = shown.takeLast();
    return QStringLiteral("unter den Endungen %1 und %2").arg(shown.join(QStringLiteral(", ")), last);
}

} // namespace NameList
