/*
 * Fetches the RDAP bootstrap file and replaces the local copy only when a complete, readable one
 * has arrived. start() reads the record beside the target, decides whether to ask conditionally
 * and sends the request; replied() or the deadline then leads to end(), which emits finished with
 * the outcome and a sentence for it. m_last, m_asked and m_conditional carry one request from
 * start() to replied(), so a refresh has to end before the next begins. On a failure before the
 * rename, the old copy stays in place.
 */
#include "service/registry/BootstrapRefresh.h"
#include "core/HttpFields.h"
#include "service/registry/RdapBootstrap.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// IANA's file is some 70 KiB; anything far beyond that is not it.
constexpr qsizetype largestBootstrap = 8 * 1024 * 1024;

// The first max-age whose value can be read wins. Without one the age is 0 seconds.
std::chrono::seconds maxAgeOf(const QByteArrayList& cacheControl)
{
    for (const HttpFields::Directive& directive : HttpFields::directivesOf(cacheControl)) {
        if (directive.name != "max-age")
            continue;
        // A cache counts any delta-seconds beyond 2^31 as 2^31 (RFC 9111 1.2.2).
        if (const std::optional<qint64> seconds = HttpFields::deltaSeconds(directive.argument))
            return std::chrono::seconds(std::min(*seconds, qint64(1) << 31));
    }
    return std::chrono::seconds(0);
}

} // namespace

QUrl BootstrapRefresh::ianaSource()
{
    // Unset and empty are treated alike: both give the default address.
    const QString named = qEnvironmentVariable("AVELIN_REGISTRY_DATA_URL");
    return QUrl(named.isEmpty() ? QStringLiteral("https://data.iana.org/rdap/dns.json") : named);
}

BootstrapRefresh::BootstrapRefresh(CurlMulti& network, QUrl source, QString target, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_target(std::move(target)), m_transfer(network)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(timeout);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_transfer.abort();
        end(Outcome::Kind::Kept, QStringLiteral("keine Antwort nach %1 s").arg(timeout.count()));
    });
    connect(&m_transfer, &CurlTransfer::finished, this, &BootstrapRefresh::replied);
}

void BootstrapRefresh::start()
{
    CurlTransfer::Request request;
    request.url = m_source.toEncoded();
    // The body is parsed and written to disk as received, and this class unpacks nothing, hence no
    // compression is asked for.
    request.headers = {QByteArrayLiteral("Accept: application/json"), QByteArrayLiteral("Accept-Encoding: identity")};
    // Only a copy from the same source that reads may be kept as it is: a broken one,
    // or another source's, is fetched whole again.
    m_last = RefreshRecord::read(RefreshRecord::besides(m_target));
    m_conditional
        = !m_last.lastModified.isEmpty() && m_last.source == m_source.toString() && RdapBootstrap::readFile(m_target);
    if (m_conditional)
        request.headers.append("If-Modified-Since: " + m_last.lastModified);
    request.bodyLimit = largestBootstrap;
    // Taken before sending, so the copy's age counts from the question and a slow answer cannot
    // make it look fresher.
    m_asked = QDateTime::currentDateTimeUtc();
    // Reported through the event loop, so finished is not emitted while the caller is still inside
    // start(). The deadline is not running yet and needs no stopping.
    if (const Result<void> started = m_transfer.start(request); !started) {
        QMetaObject::invokeMethod(
            this, [this, reason = started.reason()] { end(Outcome::Kind::Kept, reason); }, Qt::QueuedConnection);
        return;
    }
    m_deadline.start();
}

void BootstrapRefresh::replied(const Result<CurlTransfer::Response>& response)
{
    m_deadline.stop();
    if (!response) {
        end(Outcome::Kind::Kept, response.reason());
        return;
    }
    // Starts from the old record so that a 304 keeps its Last-Modified; only a new file overwrites
    // that field below.
    RefreshRecord record = m_last;
    record.checked = m_asked;
    record.source = m_source.toString();
    record.maxAge = maxAgeOf(response->values("Cache-Control"));
    // A 304 counts only if the request was conditional. Otherwise it falls through to the status
    // check and ends as Kept with "HTTP 304", since no local copy is known to match.
    if (response->status == 304 && m_conditional) {
        // A record that cannot be written costs only an earlier next refresh: the copy
        // itself is whole.
        (void)record.write(RefreshRecord::besides(m_target));
        end(Outcome::Kind::Unchanged, QStringLiteral("unverändert seit %1").arg(QString::fromLatin1(record.lastModified)));
        return;
    }
    if (response->status != 200) {
        end(Outcome::Kind::Kept, QStringLiteral("HTTP %1").arg(response->status));
        return;
    }
    // When the end of the connection is all that marks the end of the body, a cut-off transfer
    // looks like a finished one.
    if (response->framing == CurlTransfer::Framing::Close) {
        end(Outcome::Kind::Kept, QStringLiteral("Antwort ohne Länge, womöglich unvollständig"));
        return;
    }
    // Parsed before anything is written, so an unreadable body never reaches the target.
    const Result<RdapBootstrap> bootstrap = RdapBootstrap::read(response->body);
    if (!bootstrap) {
        end(Outcome::Kind::Kept, bootstrap.reason());
        return;
    }
    if (const Result<void> replaced = replace(response->body); !replaced) {
        end(Outcome::Kind::Kept, replaced.reason());
        return;
    }
    // Set only after the file is in place: a newer date beside an old file would draw a 304 next
    // time and keep the old file. If the header is missing, the field becomes empty and the next
    // request is unconditional.
    record.lastModified = response->values("Last-Modified").value(0).trimmed();
    (void)record.write(RefreshRecord::besides(m_target));
    end(Outcome::Kind::Replaced, QStringLiteral("Veröffentlichung vom %1, %2 Endungen, nach „%3“ geschrieben")
                                     .arg(bootstrap->publication().toUTC().toString(QStringLiteral("dd.MM.yyyy hh:mm")))
                                     .arg(bootstrap->size())
                                     .arg(m_target));
}

Result<void> BootstrapRefresh::replace(const QByteArray& body)
{
    const QString folder = QFileInfo(m_target).absolutePath();
    if (!QDir().mkpath(folder))
        return Failure{QStringLiteral("der Ordner „%1“ lässt sich nicht anlegen").arg(folder)};
    // Written beside the old copy under another name, then renamed over it.
    QSaveFile file(m_target);
    // Nothing appears under the target's name before commit(). If opening or writing fails,
    // commit() is skipped and the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        return Failure{QStringLiteral("„%1“ lässt sich nicht schreiben: %2").arg(m_target, file.errorString())};
    return {};
}

void BootstrapRefresh::end(Outcome::Kind kind, QString text)
{
    // Said within the sentence.
    if (text.endsWith(u'.'))
        text.chop(1);
    // Both values go into one arg() call, so a percent sign in the address or the reason is not
    // taken for a placeholder.
    const QString said = kind == Outcome::Kind::Kept
        ? QStringLiteral("RDAP-Verzeichnis von %1 nicht erneuert (%2); das bisherige gilt weiter.")
              .arg(m_source.toDisplayString(), text)
        : QStringLiteral("RDAP-Verzeichnis von %1: %2.").arg(m_source.toDisplayString(), text);
    emit finished({kind, said});
}
