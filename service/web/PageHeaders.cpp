/*
 * Puts together the fixed set of browser headers, in which only the content type varies.
 */
#include "service/web/PageHeaders.h"

namespace PageHeaders {

QList<std::pair<QByteArray, QByteArray>> forType(const QByteArray& contentType)
{
    // base-uri, form-action and frame-ancestors do not fall back to default-src, so each needs its
    // own entry.
    return {{QByteArrayLiteral("Content-Type"), contentType},
            {QByteArrayLiteral("Content-Security-Policy"),
             QByteArrayLiteral("default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                               "img-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'")},
            {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")},
            {QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer")}};
}

} // namespace PageHeaders
