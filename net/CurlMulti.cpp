#include "net/CurlMulti.h"
#include "net/CurlTransfer.h"

#include <QSocketNotifier>

#include <limits>

namespace {

// Connections kept open for later transfers, whatever runs meanwhile: libcurl keeps
// four for each transfer in progress otherwise, and the service asks more hosts than
// that at once, each through two connections of its own.
constexpr long keptConnections = 64;

void initialiseOnce()
{
    // Thread-safe since libcurl 7.84; never cleaned up, other code may still use it.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised);
}

} // namespace

CurlMulti::CurlMulti(QObject* parent)
    : QObject(parent)
{
    initialiseOnce();
    m_multi = curl_multi_init();
    Q_CHECK_PTR(m_multi);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::socketChanged);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::timerChanged);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, keptConnections);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    Q_ASSERT(m_transfers == 0);
    // Closes the kept connections, which calls socketChanged one last time each.
    curl_multi_cleanup(m_multi);
}

Result<void> CurlMulti::add(CURL* easy)
{
    const CURLMcode added = curl_multi_add_handle(m_multi, easy);
    if (added != CURLM_OK)
        return Failure{QString::fromUtf8(curl_multi_strerror(added))};
    ++m_transfers;
    // The request goes out now rather than one turn of the event loop later, when
    // the timer libcurl has just set would run out: that turn costs a tenth of a
    // check. Acting on its timeouts, libcurl handles every one that is due and names
    // its next one afresh (or none), so the timer is stopped first. A transfer that
    // ended meanwhile (a refused connection) is reported from the event loop all the
    // same, never from inside its start().
    m_timer.stop();
    int running = 0;
    curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
    if (running < m_transfers)
        finishDoneLater();
    updateNotifiers();
    return {};
}

void CurlMulti::remove(CURL* easy)
{
    // Also drops the transfer's end if it is still waiting to be reported.
    curl_multi_remove_handle(m_multi, easy);
    --m_transfers;
    updateNotifiers();
}

int CurlMulti::socketChanged(CURL*, curl_socket_t socket, int what, void* multi, void*)
{
    static_cast<CurlMulti*>(multi)->watch(socket, what);
    return 0;
}

int CurlMulti::timerChanged(CURLM*, long timeoutMs, void* self)
{
    auto* multi = static_cast<CurlMulti*>(self);
    // libcurl must not be called from here; the timer calls it from the event loop.
    if (timeoutMs < 0)
        multi->m_timer.stop();
    else
        multi->m_timer.start(static_cast<int>(qMin<long>(timeoutMs, std::numeric_limits<int>::max())));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE && !m_sockets.contains(socket))
        return;
    SocketWatch& watch = m_sockets[socket];
    if (!watch.read) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        watch.read->setEnabled(false);
        watch.write->setEnabled(false);
        connect(watch.read, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_IN); });
        connect(watch.write, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_OUT); });
    }
    watch.wanted = what;
}

void CurlMulti::updateNotifiers()
{
    // Only now, once libcurl is done: it lets go of a kept connection after every
    // transfer (CURL_POLL_REMOVE) and takes it up again for the next, mostly within
    // the same call. Each notifier switched off and on again costs the event loop a
    // wake-up of its own. A socket still let go of is watched no more; the notifiers
    // may be the ones that called, so they go later.
    for (auto watch = m_sockets.begin(); watch != m_sockets.end();) {
        const int wanted = watch->wanted;
        watch->read->setEnabled(wanted == CURL_POLL_IN || wanted == CURL_POLL_INOUT);
        watch->write->setEnabled(wanted == CURL_POLL_OUT || wanted == CURL_POLL_INOUT);
        if (wanted != CURL_POLL_REMOVE) {
            ++watch;
            continue;
        }
        watch->read->deleteLater();
        watch->write->deleteLater();
        watch = m_sockets.erase(watch);
    }
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    finishDone();
    updateNotifiers();
}

void CurlMulti::finishDone()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        char* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        curl_multi_remove_handle(m_multi, easy);
        --m_transfers;
        // Whoever hears of it may start, abort or delete any transfer meanwhile,
        // this one too: libcurl forgets the end of one that leaves before it is read.
        reinterpret_cast<CurlTransfer*>(transfer)->complete(code);
    }
}

void CurlMulti::finishDoneLater()
{
    if (m_finishQueued)
        return;
    m_finishQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_finishQueued = false;
            finishDone();
            updateNotifiers();
        },
        Qt::QueuedConnection);
}
