/*
 * Recognises wildcard entries and supplies the parts from which the caller builds the names to
 * check.
 */
#include "Wildcard.h"

namespace Wildcard {

const QStringList& queuedSuffixes()
{
    // CheckRun prepends these from last to first, which leaves them in this order in the work
    // list.
    static const QStringList suffixes{QStringLiteral("com"), QStringLiteral("net"), QStringLiteral("org"),
                                      QStringLiteral("info"), QStringLiteral("biz"), QStringLiteral("ws"),
                                      QStringLiteral("us"), QStringLiteral("ag"), QStringLiteral("as")};
    return suffixes;
}

bool isExpandable(QStringView entry)
{
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    // "shop.*" passes; "shop*" has no dot, and "*.de" has its star too early.
    return dot >= 0 && entry.contains(QLatin1Char('*'))
        && !entry.first(dot).contains(QLatin1Char('*'));
}

QStringView namePart(QStringView entry)
{
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    return dot < 0 ? entry.first(0) : entry.first(dot);
}

} // namespace Wildcard
