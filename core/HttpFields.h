#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QList>

#include <chrono>
#include <optional>

class QDateTime;

// How HTTP writes the values of its fields (RFC 9110 5.5 and 5.6, RFC 9111 5.2): one
// grammar for the requests the service reads and for the responses its lookups and the
// window's browser read, so that no two places come to read a field apart.
namespace HttpFields {

// A token (RFC 9110 5.6.2): a method, a field name, a coding, a directive's name.
bool isToken(QByteArrayView text);

// The members of a list of tokens or numbers (RFC 9110 5.6.1), every field line one more
// part of the same list: without the blanks around them, empty ones left out.
QByteArrayList listOf(const QByteArrayList& lines);

// delta-seconds (RFC 9111 1.2.2; Retry-After's delay-seconds, RFC 9110 10.2.3): digits
// only, no sign and no blanks. More than a qint64 holds comes back as its largest; a cache
// counts anything beyond 2^31 as 2^31.
std::optional<qint64> deltaSeconds(QByteArrayView text);

// Retry-After (RFC 9110 10.2.3) as delay-seconds or as an HTTP date, blanks around it
// allowed; a date gone by is no pause at all.
std::optional<std::chrono::seconds> retryAfter(QByteArrayView value, const QDateTime& now);

// Content-Length's value (RFC 9110 8.6): digits only, and a length a qint64 holds.
std::optional<qint64> length(QByteArrayView text);

// One directive of Cache-Control (RFC 9111 5.2): a token, and an argument in token or
// quoted-string form, unquoted here.
struct Directive
{
    QByteArray name; // lower case
    bool hasArgument = false;
    QByteArray argument;
};
QList<Directive> directivesOf(const QByteArrayList& lines);

} // namespace HttpFields
