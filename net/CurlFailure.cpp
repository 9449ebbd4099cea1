/*
 * Turns the code of a failed transfer into a German phrase. text() chooses by the CURLcode and,
 * where one code covers several causes, by the errno read from the same easy handle. Phrases that
 * leave the cause open pass through withDetail(), which adds the caller's detail.
 */
#include "net/CurlFailure.h"
#include "core/DurationText.h"

#include <cerrno>

namespace {

// Stays 0 when libcurl recorded no system error; 0 matches none of the errno cases, so callers
// fall through to their general phrase.
long systemError(CURL* easy)
{
    long error = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
    return error;
}

// Null or empty detail leaves the phrase bare. Both arguments go into one arg() call, so a "%1"
// inside the detail is not replaced in turn.
QString withDetail(const QString& what, const char* detail)
{
    return detail && *detail ? QStringLiteral("%1 (%2)").arg(what, QString::fromUtf8(detail).trimmed()) : what;
}

} // namespace

namespace CurlFailure {

QString text(CURL* easy, CURLcode code, const char* detail, std::chrono::milliseconds timeout)
{
    switch (code) {
    // libcurl names the host, which the caller's reason names already.
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Name nicht auflösbar");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("Proxy nicht auflösbar");
    case CURLE_COULDNT_CONNECT:
        switch (systemError(easy)) {
        case ECONNREFUSED:
            return QStringLiteral("Verbindung abgelehnt");
        // The system gave up connecting; libcurl's own time limit arrives as
        // CURLE_OPERATION_TIMEDOUT below.
        case ETIMEDOUT:
            return QStringLiteral("Verbindungsaufbau ohne Antwort");
        case ENETUNREACH:
            return QStringLiteral("Netz nicht erreichbar");
        case EHOSTUNREACH:
            return QStringLiteral("Rechner nicht erreichbar");
        default:
            return withDetail(QStringLiteral("keine Verbindung"), detail);
        }
    case CURLE_OPERATION_TIMEDOUT:
        // With zero there is no duration to name, yet libcurl's default connect limit can still
        // expire.
        return timeout > std::chrono::milliseconds(0)
            ? QStringLiteral("Zeitüberschreitung nach %1").arg(durationText(timeout))
            : QStringLiteral("Zeitüberschreitung");
    case CURLE_PEER_FAILED_VERIFICATION:
        return withDetail(QStringLiteral("TLS-Fehler: Zertifikat nicht anerkannt"), detail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return withDetail(QStringLiteral("TLS-Fehler"), detail);
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Verbindung ohne Antwort beendet");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
        const long error = systemError(easy);
        if (error == ECONNRESET || error == EPIPE)
            return QStringLiteral("Verbindung vom Server zurückgesetzt");
        return withDetail(QStringLiteral("Verbindung abgebrochen"), detail);
    }
    case CURLE_PARTIAL_FILE:
        return withDetail(QStringLiteral("Antwort vorzeitig beendet"), detail);
    case CURLE_WEIRD_SERVER_REPLY:
        return withDetail(QStringLiteral("Antwort ist kein HTTP"), detail);
    // Transfers ended by CurlTransfer's own callbacks don't arrive here: complete() prefers
    // m_failure.
    default:
        return withDetail(QStringLiteral("Übertragung gescheitert"), detail);
    }
}

} // namespace CurlFailure
