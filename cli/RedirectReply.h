#pragma once

#include "cli/ServerReply.h"
#include "net/CurlTransfer.h"

class CheckAddress;
class QUrl;

// The window's contract with the service: a check address redirects to one of the
// service's own result pages on the same server, with the source and, for "cannot
// tell", the reason in header fields. No redirect is followed: the one the service
// answers with is the answer; any other reply cannot tell.
namespace RedirectReply {

ServerReply read(const CurlTransfer::Response& response, const QUrl& asked, const CheckAddress& service);

} // namespace RedirectReply
