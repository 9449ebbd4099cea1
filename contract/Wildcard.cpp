#include "contract/Wildcard.h"
#include "contract/Suffixes.h"

namespace Wildcard {

bool isExpandable(QStringView entry)
{
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    // "name.*" passes; "na*me.*" fails the last test, "name*" has no dot.
    return dot >= 0 && entry.contains(QLatin1Char('*'))
        && !entry.first(dot).contains(QLatin1Char('*'));
}

QStringView namePart(QStringView entry)
{
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    // Without a dot this is an empty view, not the whole entry.
    return dot < 0 ? entry.first(0) : entry.first(dot);
}

const QString& firstSuffix()
{
    return Suffixes::all().first();
}

const QStringList& queuedSuffixes()
{
    // Built once: a long run expands many entries.
    static const QStringList queued = Suffixes::all().mid(1);
    return queued;
}

QStringList expanded(QStringView entry, const QStringList& suffixes)
{
    const QString name = namePart(entry).toString();
    QStringList names;
    names.reserve(suffixes.size());
    for (const QString& suffix : suffixes)
        names.append(name + u'.' + suffix);
    return names;
}

} // namespace Wildcard
