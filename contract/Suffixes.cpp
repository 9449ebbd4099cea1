#include "contract/Suffixes.h"

namespace Suffixes {

const QStringList& all()
{
    static const QStringList suffixes{
        QStringLiteral("de"),  QStringLiteral("com"), QStringLiteral("net"), QStringLiteral("org"),
        QStringLiteral("info"), QStringLiteral("biz"), QStringLiteral("ws"),  QStringLiteral("us"),
        QStringLiteral("ag"),  QStringLiteral("as")};
    return suffixes;
}

} // namespace Suffixes
