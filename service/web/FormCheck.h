#pragma once

#include "service/http/HttpConnection.h"
#include "service/web/ClientShare.h"
#include "service/web/EntryCheck.h"

#include <QObject>

#include <chrono>

// The check page's form without its script: a POST of the form's names (namen=…) is
// answered with a page that lists every answer, once all are in. The list's names are
// asked in order, a few at a time and within the client's share, as the script would
// ask them; what is not answered within the time a browser or a proxy waits for a page
// is listed as unchecked rather than lost with the whole page.
class FormCheck
{
public:
    static constexpr QLatin1StringView path{"/pruefen"};

    FormCheck(EntryCheck& check, ClientShare& share);

    void serve(const HttpRequest& request, HttpConnection::Respond respond);

    // nginx's proxy_read_timeout is a minute.
    std::chrono::milliseconds timeForAPage{std::chrono::seconds(50)};
    int namesAtOnce = 4;

private:
    EntryCheck& m_check;
    ClientShare& m_share;
    // The runs under way; one that is left when the service goes ends with it.
    QObject m_runs;
};
