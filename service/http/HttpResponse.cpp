/*
 * Builds the plain-text answers and turns an HttpResponse into the bytes sent to the client. The
 * status line, Date, Content-Length and Connection are made during serialising from the status,
 * the clock, the body and the flags, so a caller that also put one of them into headers would send
 * it twice.
 */
#include "service/http/HttpResponse.h"
#include "core/HttpDate.h"

#include <QDateTime>

#include <cstring>

namespace {

QByteArrayView reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 505:
        return "HTTP Version Not Supported";
    }
    return "";
}

QByteArrayView plainText(int status)
{
    switch (status) {
    case 404:
        return "Diese Seite gibt es nicht.";
    case 403:
        return "Von einer Seite einer anderen Website nimmt der Prüfdienst nichts an.";
    case 405:
        return "Diese Adresse nimmt nur GET und HEAD an.";
    // The size is written out here: it has to change together with HttpLimits::longestBody.
    case 413:
        return "Nur das Formular der Prüfseite schickt Inhalt mit, höchstens 64 KiB.";
    case 414:
        return "Die Adresse ist zu lang.";
    case 505:
        return "Der Prüfdienst spricht HTTP/1.1.";
    }
    return "Die Anfrage ist ungültig.";
}

// Formatted once a second at most: every answer carries it (RFC 9110 6.6.1).
QByteArray httpDate()
{
    // One copy per thread, so no lock is needed; -1 matches no current second, so the first call
    // formats.
    thread_local qint64 formattedAt = -1;
    thread_local QByteArray formatted;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != formattedAt) {
        formattedAt = now;
        formatted = HttpDate::write(QDateTime::fromSecsSinceEpoch(now, Qt::UTC));
    }
    return formatted;
}

} // namespace

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpResponse::toBytes(bool isHttp10, bool keepAlive, bool withBody) const
{
    const QByteArrayView statusReason = reason(status);
    // The views below own nothing: the number and date texts need names here to live until they
    // are copied.
    const QByteArray statusCode = QByteArray::number(status);
    const QByteArray date = httpDate();
    // Counted even when the body is left out, so a HEAD answer names the length a GET would get.
    const QByteArray length = QByteArray::number(body.size());
    // Each optional piece brings its line end in front, so an empty one leaves no blank line,
    // which would end the headers early.
    const QByteArrayView connection = !keepAlive ? QByteArrayView("\r\nConnection: close")
        : isHttp10                                ? QByteArrayView("\r\nConnection: keep-alive")
                                                  : QByteArrayView();
    const QByteArrayView parts[] = {"HTTP/1.1 ", statusCode, " ", statusReason, "\r\nDate: ", date};
    const QByteArrayView closing[] = {"\r\nContent-Length: ", length, connection, "\r\n\r\n",
                                      withBody ? QByteArrayView(body) : QByteArrayView()};
    // Sized first and filled in place: appended piece by piece, an answer cost a
    // sixth of the whole check.
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    // The 4 is the line end plus ": "; "Content-Type" with "text/plain; charset=utf-8" takes 4 +
    // 12 + 25 = 41 bytes.
    for (const auto& [name, value] : headers)
        size += 4 + name.size() + value.size();
    for (const QByteArrayView part : closing)
        size += part.size();
    // The sums above must match the puts below byte for byte: too small a size writes past the
    // end, too large a one sends uninitialised bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    const auto put = [&out](QByteArrayView part) {
        // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
        if (part.isEmpty())
            return;
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    };
    for (const QByteArrayView part : parts)
        put(part);
    for (const auto& [name, value] : headers) {
        put("\r\n");
        put(name);
        put(": ");
        put(value);
    }
    for (const QByteArrayView part : closing)
        put(part);
    return bytes;
}

HttpResponse HttpResponse::plain(int status)
{
    return {status,
            {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")}},
            plainText(status).toByteArray()};
}
