#pragma once

#include <QString>

#include <curl/curl.h>

#include <chrono>

// Why a transfer failed, in German words a user can act on, told by libcurl's code and
// the system's error beneath it: "Verbindung abgelehnt", "Name nicht auflösbar". libcurl's
// own English text follows in brackets only where it says more than the words do (which
// certificate check failed, how much of a body was missing).
namespace CurlFailure {

// detail: libcurl's error buffer, or its text for the code; timeout: the transfer's own
// bound, zero for none.
QString text(CURL* easy, CURLcode code, const char* detail, std::chrono::milliseconds timeout);

} // namespace CurlFailure
