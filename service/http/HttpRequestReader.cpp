#include "service/http/HttpRequestReader.h"
#include "core/AsciiDigits.h"
#include "core/HttpFields.h"

#include <algorithm>

namespace {

constexpr int badRequest = 400;
constexpr int contentTooLarge = 413;
constexpr int uriTooLong = 414;
constexpr int versionNotSupported = 505;

bool is(QByteArrayView text, QByteArrayView lowerCase)
{
    return text.compare(lowerCase, Qt::CaseInsensitive) == 0;
}

// "/path?query", or the absolute form a client sends to a proxy, which a server
// must take as well (RFC 9112 3.2.2).
bool isTarget(QByteArrayView target)
{
    if (target.startsWith('/'))
        return true;
    const qsizetype scheme = target.indexOf("://");
    return scheme > 0 && (is(target.first(scheme), "http") || is(target.first(scheme), "https"));
}

} // namespace

qsizetype HttpRequestReader::room() const
{
    if (m_refusal != 0)
        return 0;
    if (m_awaitingBody)
        return std::max<qsizetype>(0, m_bodyLength - m_buffer.size());
    return std::max<qsizetype>(0, m_limits.longestRequestLine + m_limits.longestHeaders - m_buffer.size());
}

void HttpRequestReader::append(QByteArrayView bytes)
{
    m_buffer.append(bytes.first(std::min(bytes.size(), room())));
}

std::optional<HttpRequest> HttpRequestReader::next()
{
    if (m_awaitingBody)
        return takeBody();
    while (m_refusal == 0) {
        const qsizetype newline = m_buffer.indexOf('\n', m_searched);
        // A CR of its own is a line end to some readers and not to others: a request
        // that two readers would take apart differently is no request at all. Refused
        // as soon as the byte after it shows, rather than when the head times out, and
        // before the line is too long only if it came first: however the bytes are cut
        // into pieces, the refusal is the same.
        const qsizetype bareCr = firstBareCr(newline < 0 ? m_buffer.size() : newline);
        if (bareCr >= 0 && bareCr + 2 <= lineLimit()) {
            m_refusal = badRequest;
            break;
        }
        if (newline < 0) {
            // One at the end may be followed by its LF yet.
            m_searched = m_buffer.endsWith('\r') ? m_buffer.size() - 1 : m_buffer.size();
            checkPartialLine();
            return std::nullopt;
        }
        const qsizetype lineEnd = newline + 1;
        if (lineEnd > lineLimit()) {
            m_refusal = m_head.hasRequestLine ? badRequest : uriTooLong;
            break;
        }
        QByteArrayView line = QByteArrayView(m_buffer).sliced(m_lineStart, newline - m_lineStart);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lineStart = m_searched = lineEnd;
        // A NUL ends the text for some readers.
        if (line.contains('\0')) {
            m_refusal = badRequest;
            break;
        }
        if (!m_head.hasRequestLine) {
            // Blank lines before a request are left over from the one before (RFC 9112 2.2).
            if (!line.isEmpty() && !readRequestLine(line))
                break;
            continue;
        }
        if (line.isEmpty())
            return finishHead();
        if (!readHeader(line))
            break;
    }
    return std::nullopt;
}

// The buffer's size from which on the current line is too long.
qsizetype HttpRequestReader::lineLimit() const
{
    if (!m_head.hasRequestLine)
        return m_limits.longestRequestLine;
    return std::min(m_lineStart + m_limits.longestHeaderLine, m_head.headersStart + m_limits.longestHeaders);
}

// A CR before end, not yet searched, that is followed by a byte and that byte no LF; -1 when none is.
qsizetype HttpRequestReader::firstBareCr(qsizetype end) const
{
    for (qsizetype cr = m_buffer.indexOf('\r', m_searched); cr >= 0 && cr < end; cr = m_buffer.indexOf('\r', cr + 1)) {
        if (cr + 1 < m_buffer.size() && m_buffer[cr + 1] != '\n')
            return cr;
    }
    return -1;
}

// Refused as soon as the line is too long, however much of it is still to come.
void HttpRequestReader::checkPartialLine()
{
    if (m_buffer.size() + 1 > lineLimit())
        m_refusal = m_head.hasRequestLine ? badRequest : uriTooLong;
}

bool HttpRequestReader::readRequestLine(QByteArrayView line)
{
    const qsizetype first = line.indexOf(' ');
    const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    if (second < 0 || line.indexOf(' ', second + 1) >= 0) {
        m_refusal = badRequest;
        return false;
    }
    const QByteArrayView method = line.first(first);
    const QByteArrayView target = line.sliced(first + 1, second - first - 1);
    const QByteArrayView version = line.sliced(second + 1);
    const bool isVersion = version.size() == 8 && version.startsWith("HTTP/") && isAsciiDigits(version.sliced(5, 1))
        && version[6] == '.' && isAsciiDigits(version.sliced(7));
    if (!HttpFields::isToken(method) || !isTarget(target) || !isVersion) {
        m_refusal = badRequest;
        return false;
    }
    // Kept also for a version refused: the line is read whole, and the log shows it.
    m_head.request.method = method.toByteArray();
    m_head.request.target = target.toByteArray();
    m_head.request.version = version.toByteArray();
    // A later 1.x is read as 1.1, whose features it has (RFC 9110 2.5).
    if (version[5] != '1') {
        m_refusal = versionNotSupported;
        return false;
    }
    m_head.request.isHttp10 = version[7] == '0';
    m_head.hasRequestLine = true;
    m_head.headersStart = m_lineStart;
    return true;
}

bool HttpRequestReader::readHeader(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    // A line folded onto the one before, or blanks before the colon, which
    // readers take apart differently (RFC 9112 5.1, 5.2).
    if (colon < 0 || !HttpFields::isToken(line.first(colon))) {
        m_refusal = badRequest;
        return false;
    }
    const QByteArrayView name = line.first(colon);
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (is(name, "host")) {
        ++m_head.hosts;
    } else if (is(name, "content-length")) {
        ++m_head.contentLengths;
        const std::optional<qint64> length = HttpFields::length(value);
        m_head.contentLengthValid = m_head.contentLengthValid && length;
        if (m_head.contentLengthValid)
            m_head.contentLength = *length;
    } else if (is(name, "transfer-encoding")) {
        m_head.transferEncoding = true;
    } else if (is(name, "referer")) {
        m_head.request.referer = value.toByteArray();
    } else if (is(name, "user-agent")) {
        m_head.request.userAgent = value.toByteArray();
    } else if (is(name, "content-type")) {
        m_head.request.contentType = value.toByteArray();
    } else if (is(name, "sec-fetch-site")) {
        m_head.request.crossSite = is(value, "cross-site");
    } else if (is(name, "connection")) {
        for (const QByteArray& option : HttpFields::listOf({value.toByteArray()})) {
            m_head.close = m_head.close || is(option, "close");
            m_head.keepAlive = m_head.keepAlive || is(option, "keep-alive");
        }
    }
    return true;
}

std::optional<HttpRequest> HttpRequestReader::finishHead()
{
    const Head& head = m_head;
    // Exactly one Host in HTTP/1.1 (RFC 9112 3.2); a body framed twice, or framed
    // at all (RFC 9112 6.3).
    if ((head.request.isHttp10 ? head.hosts > 1 : head.hosts != 1)
        || (head.contentLengths > 0 && head.transferEncoding) || head.contentLengths > 1
        || !head.contentLengthValid) {
        m_refusal = badRequest;
        return std::nullopt;
    }
    const bool mayHaveBody = head.request.method == "POST";
    if (head.transferEncoding || (head.contentLength > 0 && !mayHaveBody)
        || head.contentLength > m_limits.longestBody) {
        m_refusal = contentTooLarge;
        return std::nullopt;
    }
    HttpRequest request = std::move(m_head.request);
    request.keepAlive = request.isHttp10 ? head.keepAlive && !head.close : !head.close;
    m_bodyLength = head.contentLength;
    m_head = {};
    m_buffer.remove(0, m_lineStart);
    m_lineStart = m_searched = 0;
    m_awaitingBody = std::move(request);
    return takeBody();
}

std::optional<HttpRequest> HttpRequestReader::takeBody()
{
    if (m_buffer.size() < m_bodyLength)
        return std::nullopt;
    HttpRequest request = std::move(*m_awaitingBody);
    m_awaitingBody.reset();
    request.body = m_buffer.first(m_bodyLength);
    m_buffer.remove(0, m_bodyLength);
    // An idle connection keeps no buffer.
    if (m_buffer.isEmpty())
        m_buffer = QByteArray();
    return request;
}
