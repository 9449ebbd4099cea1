#include "net/CurlTransfer.h"
#include "net/CurlFailure.h"
#include "net/CurlMulti.h"
#include "core/HttpFields.h"

#include <algorithm>

namespace {

using Framing = CurlTransfer::Framing;
using Response = CurlTransfer::Response;

// The final response's fields as libcurl keeps them, trimmed, without the
// status line, a proxy's answer to CONNECT or an interim 1xx response.
QList<std::pair<QByteArray, QByteArray>> headerFields(CURL* easy)
{
    QList<std::pair<QByteArray, QByteArray>> fields;
    curl_header* previous = nullptr;
    while (curl_header* field = curl_easy_nextheader(easy, CURLH_HEADER, -1, previous)) {
        fields.append({QByteArray(field->name), QByteArray(field->value)});
        previous = field;
    }
    return fields;
}

// How the body ends (RFC 9112, 6.3), and a failure where the fields leave that
// unclear: a recipient must not guess there.
Result<Framing> framingOf(CURL* easy, const Response& response)
{
    long version = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    if (version == CURL_HTTP_VERSION_2_0 || version == CURL_HTTP_VERSION_3)
        return Framing::Frames;
    const QByteArrayList lengths = response.values("Content-Length");
    const QByteArrayList codings = response.values("Transfer-Encoding");
    if (!codings.isEmpty()) {
        // libcurl goes by the chunks, a server or proxy before it may have gone by the
        // length: the two can disagree about where this response ends.
        if (!lengths.isEmpty())
            return Failure{QStringLiteral("Die Antwort nennt eine Länge und kommt zugleich in Stücken "
                                          "(Content-Length neben Transfer-Encoding).")};
        // The last coding decides: chunks end by themselves, anything else with the connection.
        const QByteArrayList list = HttpFields::listOf(codings);
        const bool chunked = !list.isEmpty() && list.last().compare("chunked", Qt::CaseInsensitive) == 0;
        return chunked ? Framing::Chunked : Framing::Close;
    }
    if (lengths.isEmpty())
        return Framing::Close;
    // libcurl takes the last of several; "38, 5" is two as well.
    const bool clear = std::all_of(lengths.cbegin(), lengths.cend(), [&lengths](const QByteArray& length) {
        return HttpFields::length(length) && length == lengths.first();
    });
    if (!clear)
        return Failure{QStringLiteral("Die Antwort nennt ihre Länge nicht eindeutig (Content-Length: %1).")
                           .arg(QString::fromLatin1(lengths.join(", ")))};
    return Framing::Length;
}

} // namespace

QByteArrayList CurlTransfer::Response::values(QByteArrayView name) const
{
    QByteArrayList found;
    for (const auto& [field, value] : fields) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            found.append(value);
    }
    return found;
}

bool CurlTransfer::Response::isRedirection() const
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

CurlTransfer::CurlTransfer(CurlMulti& multi, QObject* parent)
    : QObject(parent), m_multi(multi)
{
    m_easy = curl_easy_init();
    Q_CHECK_PTR(m_easy);
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, static_cast<void*>(this));
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::bodyReceived);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, static_cast<void*>(this));
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::headerReceived);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, static_cast<void*>(this));
    // A proxy's answer to CONNECT is not the response, and must not end its header here.
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, "Avelin/" AVELIN_VERSION);
#ifdef Q_OS_WIN
    // The certificates Windows trusts, as every other program there.
    curl_easy_setopt(m_easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
}

CurlTransfer::~CurlTransfer()
{
    abort();
    curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headers);
}

Result<void> CurlTransfer::start(const Request& request)
{
    abort();
    curl_slist* headers = nullptr;
    for (const QByteArray& header : request.headers)
        headers = curl_slist_append(headers, header.constData());
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, headers);
    curl_slist_free_all(std::exchange(m_headers, headers));
    curl_easy_setopt(m_easy, CURLOPT_URL, request.url.constData());
    // Set even when empty: an empty proxy keeps libcurl from reading one of its own
    // from the environment.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, request.proxy.constData());
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, long(request.timeout.count()));
    m_timeout = request.timeout;
    m_bodyLimit = request.bodyLimit;
    m_body.clear();
    m_failure.clear();
    m_error[0] = '\0';
    if (const Result<void> added = m_multi.add(m_easy); !added)
        return added;
    m_running = true;
    return {};
}

void CurlTransfer::abort()
{
    if (!m_running)
        return;
    m_running = false;
    // A connection in the middle of a response is closed, so nothing of it is left
    // to mix with the next request.
    m_multi.remove(m_easy);
}

size_t CurlTransfer::bodyReceived(char* data, size_t size, size_t count, void* transfer)
{
    auto* self = static_cast<CurlTransfer*>(transfer);
    const size_t bytes = size * count;
    if (self->m_bodyLimit == 0)
        return bytes;
    if (self->m_body.size() + qsizetype(bytes) > self->m_bodyLimit) {
        self->m_failure = QStringLiteral("Die Antwort ist länger als %1 Bytes.").arg(self->m_bodyLimit);
        return 0; // ends the transfer
    }
    self->m_body.append(data, qsizetype(bytes));
    return bytes;
}

size_t CurlTransfer::headerReceived(char* data, size_t size, size_t count, void* transfer)
{
    const size_t bytes = size * count;
    const QByteArrayView line(data, qsizetype(bytes));
    if (line != "\r\n" && line != "\n")
        return bytes;
    auto* self = static_cast<CurlTransfer*>(transfer);
    long status = 0;
    curl_easy_getinfo(self->m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) // an interim response; the final one follows
        return bytes;
    // At the end of the header, before any of the body: a failure here makes libcurl
    // close the connection, where a response of unclear length may have left more.
    Response fieldsOnly;
    fieldsOnly.fields = headerFields(self->m_easy);
    const Result<Framing> framing = framingOf(self->m_easy, fieldsOnly);
    if (framing)
        return bytes;
    self->m_failure = framing.reason();
    return 0; // ends the transfer
}

void CurlTransfer::complete(CURLcode code)
{
    m_running = false;
    m_couldNotConnect = code == CURLE_COULDNT_CONNECT;
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    m_responded = status >= 200;
    const Result<Response> result = code == CURLE_OK
        ? response()
        : Result<Response>(Failure{!m_failure.isEmpty() ? m_failure
                                   : CurlFailure::text(m_easy, code, m_error[0] ? m_error : curl_easy_strerror(code),
                                                       m_timeout)});
    // Last: whoever hears it may start the next transfer at once, or delete this one.
    emit finished(result);
}

Result<CurlTransfer::Response> CurlTransfer::response()
{
    Response response;
    response.fields = headerFields(m_easy);
    const Result<Framing> framing = framingOf(m_easy, response);
    if (!framing)
        return Failure{framing.reason()};
    response.framing = *framing;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &response.status);
    // libcurl follows the first of several, other clients the last: a redirection
    // that names two targets leads nowhere one can tell.
    const QByteArrayList targets = response.values("Location");
    if (response.isRedirection() && targets.size() > 1)
        return Failure{QStringLiteral("Die Weiterleitung nennt mehr als ein Ziel (Location: %1).")
                           .arg(QString::fromLatin1(targets.join(", ")))};
    char* location = nullptr;
    if (response.isRedirection() && curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK
        && location)
        response.location = QByteArray(location);
    response.body = std::exchange(m_body, {});
    return response;
}
