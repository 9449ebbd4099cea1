#include "tests/service/FakeRdapServer.h"

#include <QHttpServerRequest>
#include <QTcpSocket>

using StatusCode = QHttpServerResponder::StatusCode;

namespace {

const QString domainPath = QStringLiteral("/rdap/domain/");
const QString elsewherePath = QStringLiteral("/elsewhere/");

QByteArray domainObject(const QString& name)
{
    // Registries write the name as they like; RFC 9083 lets them use upper case.
    return QByteArrayLiteral(R"({"objectClassName":"domain","ldhName":")") + name.toUpper().toLatin1()
        + QByteArrayLiteral(R"(","status":["active"],"rdapConformance":["rdap_level_0"]})");
}

} // namespace

FakeRdapServer::FakeRdapServer()
{
    m_port = listen(QHostAddress::LocalHost, 0);
    m_otherPort = listen(QHostAddress::LocalHost, 0);
}

QUrl FakeRdapServer::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/rdap/").arg(m_port));
}

void FakeRdapServer::release()
{
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& request : held)
        answer(request.name, *request.responder, request.responder->socket());
}

bool FakeRdapServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    if (path.startsWith(elsewherePath)) {
        m_requests.append(path);
        makeResponder(request, socket).write(StatusCode::NotFound);
        return true;
    }
    if (!path.startsWith(domainPath))
        return false;
    const QString name = path.sliced(domainPath.size());
    m_requests.append(name);
    m_acceptHeaders.append(request.value(QByteArrayLiteral("Accept")));
    if (behaviour == Behaviour::Drop) {
        socket->abort();
        return true;
    }
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (hold || behaviour == Behaviour::Silent) {
        m_held.append({name, responder});
        m_mostInFlight = std::max(m_mostInFlight, inFlight());
        return true;
    }
    answer(name, *responder, socket);
    return true;
}

// Not a 404: a lookup sent to a wrong path must not pass for a free name.
void FakeRdapServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    m_requests.append(request.url().path());
    makeResponder(request, socket).write(StatusCode::InternalServerError);
}

void FakeRdapServer::answer(const QString& name, QHttpServerResponder& responder, QTcpSocket* socket)
{
    const QByteArray rdapJson = QByteArrayLiteral("application/rdap+json");
    switch (behaviour) {
    case Behaviour::Absent:
    case Behaviour::NotFound:
        responder.write(QByteArrayLiteral(R"({"errorCode":404})"), rdapJson, StatusCode::NotFound);
        break;
    case Behaviour::Domain:
        responder.write(domainObject(name), rdapJson);
        break;
    case Behaviour::OtherDomain:
        responder.write(domainObject(QStringLiteral("other-") + name), rdapJson);
        break;
    case Behaviour::NotRdap:
        responder.write(QByteArrayLiteral("<html><body>Wartungsarbeiten</body></html>"),
                        QByteArrayLiteral("text/html"));
        break;
    case Behaviour::TooManyRequests:
        responder.write(QByteArray(), {{QByteArrayLiteral("Retry-After"), retryAfter}},
                        StatusCode::TooManyRequests);
        break;
    case Behaviour::ServerError:
        responder.write(StatusCode::InternalServerError);
        break;
    case Behaviour::BadRequest:
        responder.write(StatusCode::BadRequest);
        break;
    case Behaviour::Silent:
        break;
    case Behaviour::Drop:
        socket->abort();
        break;
    case Behaviour::Redirect:
        responder.write(QByteArray(),
                        {{QByteArrayLiteral("Location"),
                          QStringLiteral("http://127.0.0.1:%1%2%3").arg(m_otherPort).arg(elsewherePath, name).toLatin1()}},
                        StatusCode::Found);
        break;
    }
}
