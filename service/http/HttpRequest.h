#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QUrl>

// One request as the client sent it: its head, and the body of a POST.
struct HttpRequest
{
    QByteArray method; // "GET"
    QByteArray target; // "/cgi-bin/avelin/avelin.cgi?domain=m%C3%BCller.de", as received
    QByteArray version; // "HTTP/1.1"
    // For the access log alone; empty when the client sent none.
    QByteArray referer;
    QByteArray userAgent;
    // For a POST's body: its type, as sent, and whether a browser sent it from a page of
    // another site (Sec-Fetch-Site: cross-site); a client that is no browser says nothing.
    QByteArray contentType;
    bool crossSite = false;
    QByteArray body;
    // HTTP/1.0, where the connection closes after the answer unless asked otherwise.
    bool isHttp10 = false;
    bool keepAlive = true;
    QHostAddress peer;

    // The target's path and query; read as UTF-8 and taken tolerantly, so that a
    // stray byte does not make the whole target invalid.
    QUrl url() const;
};
