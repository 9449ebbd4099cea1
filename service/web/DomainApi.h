#pragma once

#include "service/http/HttpConnection.h"
#include "service/web/ClientShare.h"
#include "service/web/EntryCheck.h"

class QUrl;

// The JSON API for programs: GET /api/v1/domains/NAME answers 200 with NAME's answer
// object (AnswerJson), "cannot tell" with its reason among them; 400 with the same
// object when NAME is no domain name at all; 429 with Retry-After when the client has
// as many checks open as its share allows. POST /api/v1/lists answers with the names
// a list stands for (NameList), or 413 when they are too many.
class DomainApi
{
public:
    DomainApi(EntryCheck& check, ClientShare& share);

    // False, and respond untouched, when the path is none of the API's.
    bool serve(const HttpRequest& request, const QUrl& url, HttpConnection::Respond& respond);

private:
    void domain(const QString& encodedName, const QHostAddress& client, HttpConnection::Respond respond);
    static HttpResponse lists(const HttpRequest& request);

    EntryCheck& m_check;
    ClientShare& m_share;
};
