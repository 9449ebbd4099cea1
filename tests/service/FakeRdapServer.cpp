/*
 * Plays an RDAP server on two ports that share one handler and one set of records. handleRequest()
 * sorts requests by path into redirect targets, canaries and ordinary names; other paths end in
 * missingHandler(). An ordinary name is dropped, answered raw, held until release(), or passed to
 * answerInTime(), which answers at once or after the delay. Well-formed answers go through a
 * responder in answer(), broken framing straight to the socket in answerRaw(). Arrivals must be
 * noted before refusesNow() is asked, since it counts them.
 */
#include "tests/service/FakeRdapServer.h"
#include "tests/net/ConnectionReset.h"
#include "service/registry/RegistryData.h"

#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QTimer>


using StatusCode = QHttpServerResponder::StatusCode;

namespace {

const QString domainPath = QStringLiteral("/rdap/domain/");
// Where the redirects lead: this one outside /rdap/ and through the other port, the next one below
// /rdap/ on the same server.
const QString elsewherePath = QStringLiteral("/elsewhere/");
const QString herePath = QStringLiteral("/rdap/here/");

// The name goes out in upper case, so a client has to compare it without regard to case. The dates
// differ in form on purpose of variety: the expiration has a fraction and an offset, and its 04:00
// at +02:00 is 02:00 UTC.
QByteArray domainObject(const QString& name)
{
    // Registries write the name as they like; RFC 9083 lets them use upper case. What a
    // gTLD registry tells of the registration besides.
    return QByteArrayLiteral(R"({"objectClassName":"domain","ldhName":")") + name.toUpper().toLatin1()
        + QByteArrayLiteral(R"(","status":["client transfer prohibited","active"],)"
                            R"("entities":[{"objectClassName":"entity","handle":"292","roles":["registrar"],)"
                            R"("vcardArray":["vcard",[["version",{},"text","4.0"],)"
                            R"(["fn",{},"text","Beispiel Registrar GmbH"]]]}],)"
                            R"("events":[{"eventAction":"registration","eventDate":"1997-09-15T04:00:00Z"},)"
                            R"({"eventAction":"expiration","eventDate":"2028-09-14T04:00:00.000+02:00"},)"
                            R"({"eventAction":"last changed","eventDate":"2026-08-14T07:01:44Z"}],)"
                            R"("rdapConformance":["rdap_level_0"]})");
}

const QByteArray rdapJson("application/rdap+json");
const QByteArray notFoundError(R"({"errorCode":404,"title":"Not Found"})");
const QByteArray htmlNotFound("<html><head><title>404 Not Found</title></head><body>Not Found</body></html>");

// Left open, without the empty line that ends the fields: each case of answerRaw() adds its own
// framing and then that line.
const QByteArray notFoundHead("HTTP/1.1 404 Not Found\r\nContent-Type: application/rdap+json\r\n");

// A gzip member whose deflate data expands to far more than any answer could be;
// its trailer is never reached by a reader that keeps to a limit.
QByteArray gzipBomb()
{
    // 64 MiB of zeros shrink to a small fraction of that, so the answer is cheap to send and
    // costly to unpack in full.
    const QByteArray zlib = qCompress(QByteArray(64 * 1024 * 1024, '\0'), 9);
    // qCompress: 4 bytes of length, 2 of zlib header, the deflate data, 4 of Adler-32.
    const QByteArray deflate = zlib.sliced(6, zlib.size() - 10);
    return QByteArray::fromHex("1f8b0800000000000003") + deflate + QByteArray(8, '\0');
}

// Its TLD's canary, or nic.<tld> of a TLD that only a test's bootstrap knows.
bool isCanary(const QString& name)
{
    // The last label is the TLD. If the shipped data knows it, only the canary recorded there
    // counts; otherwise "nic.example" passes, while "nic.co.example" has a dot too many.
    const TldRecord* tld = RegistryData::shipped()->find(name.section(u'.', -1));
    return tld ? tld->canary == name : name.startsWith(u"nic.") && name.count(u'.') == 1;
}

} // namespace

FakeRdapServer::FakeRdapServer()
{
    // Started before the ports open, as every arrival is read from this clock.
    m_clock.start();
    m_port = listen(QHostAddress::LocalHost, 0);
    m_otherPort = listen(QHostAddress::LocalHost, 0);
}

QUrl FakeRdapServer::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/rdap/").arg(m_port));
}

// Counts ordinary names only; canaries have their own list of arrivals. No arrivals give 0.
int FakeRdapServer::mostInOneSecond() const
{
    // Arrivals come in order: the window's first one moves on with its last.
    qsizetype most = 0;
    for (qsizetype first = 0, last = 0; last < m_arrivals.size(); ++last) {
        // With arrivals at 0, 400, 999 and 1000 ms, the last one pushes out the first, as they are
        // a full second apart, and the most stays 3. The first never passes the last, whose
        // distance to itself is 0.
        while (m_arrivals[last] - m_arrivals[first] >= 1000)
            ++first;
        most = std::max(most, last - first + 1);
    }
    return int(most);
}

void FakeRdapServer::release()
{
    // The list is emptied before anything is answered, so a request held from now on waits for the
    // next release(). The answers follow the behaviour set now, not the one at arrival: a test has
    // to leave Silent first, for which answer() writes nothing.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& request : held) {
        if (request.socket)
            answer(behaviour, request.name, *request.responder, request.socket);
    }
}

bool FakeRdapServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    if (path.startsWith(elsewherePath) || path.startsWith(herePath)) {
        // Noted with the whole path, where a lookup is noted by its name, so a followed redirect
        // can be told from a lookup.
        m_requests.append(path);
        if (behaviour == Behaviour::RedirectHereToHtml)
            makeResponder(request, socket).write(htmlNotFound, QByteArrayLiteral("text/html"), StatusCode::NotFound);
        else
            makeResponder(request, socket).write(notFoundError, rdapJson, StatusCode::NotFound);
        return true;
    }
    // Makes the server call missingHandler().
    if (!path.startsWith(domainPath))
        return false;
    const QString name = path.sliced(domainPath.size());
    if (isCanary(name)) {
        m_canaryRequests.append(name);
        // How many requests had been noted when the canary came, which places it in their order.
        m_canaryPositions.append(m_requests.size());
        // A responder can be moved but not copied. Sharing it lets a timer or a list keep it after
        // this method returns.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        // Only a canary answered in time counts towards the limits and waits for the delay. One
        // answered at once is not noted among the arrivals.
        if (!canaryAtOnce) {
            m_canaryArrivals.append(m_clock.elapsed());
            answerInTime(canaryBehaviour, name, responder, socket);
        } else if (canaryBehaviour == Behaviour::Silent) {
            // Kept with nothing written, so the client goes on waiting.
            m_unanswered.append(responder);
        } else {
            answer(canaryBehaviour, name, *responder, socket);
        }
        return true;
    }
    // Noted before any behaviour is looked at, so dropped, raw and refused requests are in the
    // records too.
    m_requests.append(name);
    m_arrivals.append(m_clock.elapsed());
    m_requestFields.append({request.value(QByteArrayLiteral("Accept")),
                            request.value(QByteArrayLiteral("Accept-Encoding")),
                            request.value(QByteArrayLiteral("User-Agent"))});
    if (behaviour == Behaviour::Drop) {
        socket->abort();
        return true;
    }
    // Relies on the order of the enum: Chunked and whatever is declared after it must be handled
    // by answerRaw().
    if (behaviour >= Behaviour::Chunked) { // the 404s written as they are
        answerRaw(behaviour, socket);
        return true;
    }
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // Silent without a delay is held like the rest, so it stays in flight until release(). With a
    // delay it goes through answerInTime() and stops counting when the time is up, still
    // unanswered.
    if (hold || (behaviour == Behaviour::Silent && delay <= std::chrono::milliseconds(0))) {
        // Asked before the request is held, so a refused one has its 429 at once and never waits
        // for release().
        if (refusesNow(name, *responder, socket))
            return true;
        m_held.append({name, responder, socket});
        m_mostInFlight = std::max(m_mostInFlight, inFlight());
        return true;
    }
    answerInTime(behaviour, name, responder, socket);
    return true;
}

// True means the 429 is already written, so the caller must leave the responder alone.
bool FakeRdapServer::refusesNow(const QString& name, QHttpServerResponder& responder, QTcpSocket* socket)
{
    const auto withinASecond = [this](const QList<qint64>& arrivals) {
        return std::count_if(arrivals.cbegin(), arrivals.cend(), [this](qint64 at) { return m_clock.elapsed() - at < 1000; });
    };
    const qsizetype arrivedWithinASecond = withinASecond(m_arrivals) + withinASecond(m_canaryArrivals);
    // The request is not yet held or delayed, hence >=, but its arrival is already noted, hence >.
    // With 5 allowed per second, the fifth passes and the sixth is refused. Refused arrivals count
    // against later ones as well; 0 turns a limit off.
    if ((strictInFlight > 0 && inFlight() >= strictInFlight)
        || (strictPerSecond > 0 && arrivedWithinASecond > strictPerSecond)) {
        m_refused.append(name);
        answer(Behaviour::TooManyRequests, name, responder, socket);
        return true;
    }
    return false;
}

void FakeRdapServer::answerInTime(Behaviour how, const QString& name,
                                  const std::shared_ptr<QHttpServerResponder>& responder, QTcpSocket* socket)
{
    if (refusesNow(name, *responder, socket))
        return;
    if (delay <= std::chrono::milliseconds(0)) {
        answer(how, name, *responder, socket);
        return;
    }
    // Only a delayed answer counts as in flight here; an immediate one never does.
    ++m_delayed;
    m_mostInFlight = std::max(m_mostInFlight, inFlight());
    // What to answer is fixed at arrival, unlike in release(). The shared responder lives as long
    // as the timer's function, and the socket pointer turns null if the client leaves; the count
    // goes down either way.
    QTimer::singleShot(delay, this, [this, how, name, responder, socket = QPointer<QTcpSocket>(socket)] {
        --m_delayed;
        if (socket)
            answer(how, name, *responder, socket);
    });
}

// Not a 404: a lookup sent to a wrong path must not pass for a free name.
void FakeRdapServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    m_requests.append(request.url().path());
    makeResponder(request, socket).write(StatusCode::InternalServerError);
}

void FakeRdapServer::answer(Behaviour how, const QString& name, QHttpServerResponder& responder,
                            QTcpSocket* socket)
{
    switch (how) {
    case Behaviour::Absent:
    case Behaviour::NotFound:
        responder.write(QByteArrayLiteral(R"({"errorCode":404})"), rdapJson, StatusCode::NotFound);
        break;
    case Behaviour::Domain:
        responder.write(domainObject(name), rdapJson);
        break;
    // A valid object for a name nobody asked for: "a.de" gets "OTHER-A.DE".
    case Behaviour::OtherDomain:
        responder.write(domainObject(QStringLiteral("other-") + name), rdapJson);
        break;
    case Behaviour::NotRdap:
        responder.write(QByteArrayLiteral("<html><body>Wartungsarbeiten</body></html>"),
                        QByteArrayLiteral("text/html"));
        break;
    case Behaviour::HtmlNotFound:
        responder.write(htmlNotFound, QByteArrayLiteral("text/html"), StatusCode::NotFound);
        break;
    // The status denies the name while the body describes it.
    case Behaviour::DomainNotFound:
        responder.write(domainObject(name), rdapJson, StatusCode::NotFound);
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
    case Behaviour::Unauthorized:
        responder.write(StatusCode::Unauthorized);
        break;
    case Behaviour::Silent:
        break;
    case Behaviour::Drop:
        socket->abort();
        break;
    // Its place among the cases does not matter: the redirects below are still matched first.
    default: // the broken ones never get a responder
        break;
    case Behaviour::Redirect:
        // Another port is another origin, and the target answers a lookup of "a.de" under
        // /elsewhere/a.de.
        responder.write(QByteArray(),
                        {{QByteArrayLiteral("Location"),
                          QStringLiteral("http://127.0.0.1:%1%2%3").arg(m_otherPort).arg(elsewherePath, name).toLatin1()}},
                        StatusCode::Found);
        break;
    // The location has no host, so the client stays on the port it asked.
    case Behaviour::RedirectHere:
        responder.write(QByteArray(), {{QByteArrayLiteral("Location"), (herePath + name).toLatin1()}},
                        StatusCode::Found);
        break;
    case Behaviour::RedirectHereToHtml:
        responder.write(QByteArray(), {{QByteArrayLiteral("Location"), (herePath + name).toLatin1()}},
                        StatusCode::SeeOther);
        break;
    }
}

// Writes to the socket itself, since a responder would set the framing that these cases need to
// break or vary.
void FakeRdapServer::answerRaw(Behaviour behaviour, QTcpSocket* socket)
{
    const QByteArray& body = notFoundError;
    switch (behaviour) {
    case Behaviour::Chunked:
        // Chunk sizes are hexadecimal: the 37 bytes of the body are announced as 25. The chunk of
        // size 0 ends the answer.
        socket->write(notFoundHead + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16)
                      + "\r\n" + body + "\r\n0\r\n\r\n");
        break;
    case Behaviour::UntilClose:
        // With neither a length nor chunks, only the close marks the end of the body.
        // disconnectFromHost() sends what is still queued before it closes.
        socket->write(notFoundHead + "\r\n" + body);
        socket->disconnectFromHost();
        break;
    case Behaviour::ResetMidBody:
        // Promises 100 bytes and gives 12 before the reset.
        socket->write(notFoundHead + "Content-Length: 100\r\n\r\n" + body.first(12));
        resetConnection(socket);
        break;
    case Behaviour::ShortBody:
        // The JSON is whole, but 37 bytes are short of the 100 promised, and the close is an
        // orderly one: only the length tells that something is missing.
        socket->write(notFoundHead + "Content-Length: 100\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        break;
    case Behaviour::TwoLengths:
        // Two lengths that disagree, 37 and 5.
        socket->write(notFoundHead + "Content-Length: " + QByteArray::number(body.size())
                      + "\r\nContent-Length: 5\r\n\r\n" + body);
        break;
    case Behaviour::LengthAndChunked:
        // The chunks are well formed, but the length beside them says 5.
        socket->write(notFoundHead + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
                      + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n");
        break;
    case Behaviour::BadChunk:
        // "zz" is no hexadecimal number, so the chunk has no readable size.
        socket->write(notFoundHead + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + body + "\r\n0\r\n\r\n");
        break;
    case Behaviour::UnfinishedChunks:
        // The one chunk is complete; what is missing before the close is the chunk of size 0.
        socket->write(notFoundHead + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                      + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n");
        socket->disconnectFromHost();
        break;
    case Behaviour::CompressedBomb: {
        const QByteArray bomb = gzipBomb();
        socket->write(notFoundHead + "Content-Encoding: gzip\r\nContent-Length: "
                      + QByteArray::number(bomb.size()) + "\r\n\r\n" + bomb);
        break;
    }
    case Behaviour::EndlessBody: {
        socket->write(notFoundHead + "Transfer-Encoding: chunked\r\n\r\n");
        // A child of the socket, so the timer ends with the connection.
        auto* more = new QTimer(socket);
        connect(more, &QTimer::timeout, socket, [socket] {
            const QByteArray chunk(64 * 1024, ' ');
            // Adds a chunk only while less than 256 KiB wait to be sent. A client that reads
            // slowly or not at all thus cannot make the queue grow without end.
            if (socket->bytesToWrite() < 4 * chunk.size())
                socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        });
        more->start(1);
        break;
    }
    default:
        break;
    }
}
