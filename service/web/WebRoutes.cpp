/*
 * Sends each request to the API, the form or the stored page files, in that order, and reports
 * whether one of them took it. The API and the form share one check and one client share.
 */
#include "service/web/WebRoutes.h"

#include <QUrl>

WebRoutes::WebRoutes(Registry& registry, std::shared_ptr<ServiceMetrics> metrics, const SuffixChoice& offered,
                     const QString& pageFolder, int clientChecks)
    : m_check(registry, std::move(metrics), offered),
      m_share(clientChecks),
      m_api(m_check, m_share),
      m_form(m_check, m_share),
      m_page(pageFolder, offered.listed())
{
}

bool WebRoutes::serve(const HttpRequest& request, const QUrl& url, HttpConnection::Respond& respond)
{
    if (m_api.serve(request, url, respond))
        return true;
    if (url.path() == FormCheck::path) {
        // Other methods get a 405 here and still count as served, since the address is known.
        if (request.method == "POST")
            m_form.serve(request, std::move(respond));
        else
            respond(HttpResponse::plain(405));
        return true;
    }
    if (request.method != "GET" && request.method != "HEAD")
        return false;
    if (std::optional<HttpResponse> file = m_page.answer(url.path())) {
        respond(std::move(*file));
        return true;
    }
    return false;
}
