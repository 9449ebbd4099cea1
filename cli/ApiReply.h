#pragma once

#include "cli/ServerReply.h"
#include "net/CurlTransfer.h"

class CheckAddress;

// The service's JSON API as avelin-check reads it: GET /api/v1/domains/NAME answers
// with the answer object for exactly the entry asked (AnswerJson), 200, or 400 for an
// entry that is no name. Whatever else comes is either no API of ours at all (NoApi:
// a 404, a web server's page, another JSON) or, once it is our object, cannot tell
// unless every member fits the entry asked; it never passes for an answer.
namespace ApiReply {

// The longest reply read: an answer object is a few hundred bytes.
inline constexpr qsizetype longest = 64 * 1024;

// The entry percent-encoded as one path segment, so nothing in it changes the request.
QByteArray address(const CheckAddress& service, const QString& entry);
// ace: the name the entry stands for, as this program reads it.
ServerReply read(const CurlTransfer::Response& response, const QString& entry, const QString& ace);

} // namespace ApiReply
