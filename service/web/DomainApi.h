#pragma once

#include "service/http/HttpConnection.h"
#include "service/web/ClientShare.h"
#include "service/web/EntryCheck.h"

#include <QObject>

class QUrl;

// The JSON API for programs: GET /api/v1/domains/NAME answers 200 with NAME's answer
// object (AnswerJson), "cannot tell" with its reason among them; 400 with the same
// object when NAME is no domain name at all; 429 with Retry-After when the client has
// as many checks open as its share allows. POST /api/v1/domains with {"names":[…]}
// answers with the array of their objects once all are in (asked a few at a time, within
// the client's share); POST /api/v1/lists with a list's text, with the names it stands for
// (NameList); both 413 when they are too many.
class DomainApi
{
public:
    DomainApi(EntryCheck& check, ClientShare& share);

    // False, and respond untouched, when the path is none of the API's.
    bool serve(const HttpRequest& request, const QUrl& url, HttpConnection::Respond& respond);

private:
    void domain(const QString& encodedName, const QHostAddress& client, HttpConnection::Respond respond);
    void batch(const HttpRequest& request, HttpConnection::Respond respond);
    HttpResponse lists(const HttpRequest& request) const;

    EntryCheck& m_check;
    ClientShare& m_share;
    // The batches under way; one that is left when the service goes ends with it.
    QObject m_runs;
};
