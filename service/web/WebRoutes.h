#pragma once

#include "service/http/HttpConnection.h"
#include "service/web/ClientShare.h"
#include "service/web/DomainApi.h"
#include "service/web/EntryCheck.h"
#include "service/web/FormCheck.h"
#include "service/web/PageFiles.h"

#include <memory>

class Registry;
class ServiceMetrics;

// The service for browsers and programs, beside the window's check address and on the
// same registry: the check page at "/" with its style sheet and script, the page its
// form leads to without the script, the JSON API and its reference at "/api/".
class WebRoutes
{
public:
    // clientChecks: how many checks one client may have open at once (ClientShare).
    WebRoutes(Registry& registry, std::shared_ptr<ServiceMetrics> metrics, const SuffixChoice& offered,
              const QString& pageFolder, int clientChecks);

    // False, and respond untouched, when the request is for none of these addresses.
    bool serve(const HttpRequest& request, const QUrl& url, HttpConnection::Respond& respond);
    // Why the page cannot be shown; empty when it can.
    QString pageFailure() const { return m_page.failure(); }

private:
    EntryCheck m_check;
    ClientShare m_share;
    DomainApi m_api;
    FormCheck m_form;
    PageFiles m_page;
};
