#include "platform/network/CurlBrowser.h"
#include "contract/CheckAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

// Why a load failed, for whoever runs the window with
// QT_LOGGING_RULES="avelin.browser.info=true": the run itself only sees the failure.
Q_LOGGING_CATEGORY(browserLog, "avelin.browser", QtWarningMsg)

bool isLocalFile(const QFileInfo& file)
{
    return file.isFile() && file.isReadable();
}

bool isHttp(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

CurlBrowser::CurlBrowser(QObject* parent)
    : Browser(parent)
{
    connect(&m_transfer, &CurlTransfer::finished, this, &CurlBrowser::loaded);
}

void CurlBrowser::Navigate(const QString& address)
{
    m_transfer.abort();
    ++m_generation;

    if (address == QLatin1String("about:blank")) {
        completeLater(address);
        return;
    }

    // The logo's page comes as a plain file path ("D:\Tools\Tarvel.htm" on Windows).
    const QUrl url = QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(QDir::fromNativeSeparators(address))
                                                   : QUrl(address);
    if (url.isLocalFile()) {
        completeLater(isLocalFile(QFileInfo(url.toLocalFile())) ? url.toString(QUrl::FullyEncoded)
                                                                 : failedLoadAddress());
        return;
    }
    if (!isHttp(url)) {
        completeLater(failedLoadAddress());
        return;
    }
    m_origin = url;
    load(url, 0);
}

void CurlBrowser::Stop()
{
    m_transfer.abort();
    ++m_generation;
}

void CurlBrowser::load(const QUrl& url, int redirects)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    // The fragment never reaches the server, nor the cache's key.
    QString page = url.hasFragment() ? url.toString(QUrl::FullyEncoded | QUrl::RemoveFragment) : address;
    if (m_cache.isFresh(page)) {
        // At the end of a redirection the event loop has called already; only a
        // load that Navigate itself ends here waits for it.
        if (redirects == 0)
            completeLater(address);
        else
            emit DocumentComplete(address);
        return;
    }
    m_address = address;
    m_page = std::move(page);
    m_redirects = redirects;
    m_requested = PageCache::Clock::now();
    const CurlTransfer::Request request{m_page.toLatin1(), {}, m_proxy.forUrl(url)};
    if (const Result<void> started = m_transfer.start(request); !started) {
        qCInfo(browserLog).noquote() << m_address << started.reason();
        completeLater(failedLoadAddress());
    }
}

void CurlBrowser::completeLater(const QString& address)
{
    // Queued even when the answer is known at once: the run navigates again from
    // inside the completion, and a long stretch of empty lines or kept pages must
    // not pile up one call inside the other.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation, address] {
            if (generation == m_generation)
                emit DocumentComplete(address);
        },
        Qt::QueuedConnection);
}

void CurlBrowser::loaded(const Result<CurlTransfer::Response>& response)
{
    // From the event loop already, never from inside Navigate: emitted at once.
    if (!response) {
        qCInfo(browserLog).noquote() << m_address << response.reason();
        emit DocumentComplete(failedLoadAddress());
        return;
    }
    if (!response->location.isEmpty()) {
        const QUrl next = QUrl::fromEncoded(response->location);
        // Only on the server asked, so never from https to http either: its answer is
        // its own page, and a server that is not ours must not send the window to ask
        // another one, on this machine or in its network; nor to its own check of
        // another name, whose answer is no answer for this one. A loop ends as a failed load.
        if (CheckAddress::mayFollow(m_origin, next) && m_redirects < CheckAddress::longestRedirectChain) {
            load(next, m_redirects + 1);
            return;
        }
        qCInfo(browserLog).noquote() << m_address << "leitet weiter auf" << QString::fromLatin1(response->location);
    }
    // A redirection not followed (too many, or off the server asked) is no document either.
    if (response->status < 200 || response->status >= 300) {
        emit DocumentComplete(failedLoadAddress());
        return;
    }
    if (response->status == 200)
        m_cache.store(m_page, response->values("Cache-Control"), response->values("Age").value(0), m_requested);
    emit DocumentComplete(m_address);
}
