#include "net/CurlMulti.h"
#include "net/CurlTransfer.h"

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
    : QObject(parent),
      m_sockets([this](qintptr socket, SocketWatch::Direction ready) {
          act(curl_socket_t(socket), ready == SocketWatch::Direction::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT);
      }, this),
      m_finishLater(this, [this] {
          finishDone();
          m_sockets.apply();
      })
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
        m_finishLater.ask();
    m_sockets.apply();
    return {};
}

void CurlMulti::remove(CURL* easy)
{
    // Also drops the transfer's end if it is still waiting to be reported.
    curl_multi_remove_handle(m_multi, easy);
    --m_transfers;
    m_sockets.apply();
}

int CurlMulti::socketChanged(CURL*, curl_socket_t socket, int what, void* multi, void*)
{
    using Direction = SocketWatch::Direction;
    const SocketWatch::Directions wanted = what == CURL_POLL_IN  ? Direction::Read
                                         : what == CURL_POLL_OUT ? Direction::Write
                                         : what == CURL_POLL_INOUT ? Direction::Read | Direction::Write
                                                                  : SocketWatch::Directions();
    // Switched once libcurl has returned (CURL_POLL_REMOVE lets go of it).
    static_cast<CurlMulti*>(multi)->m_sockets.want(socket, wanted);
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

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    finishDone();
    m_sockets.apply();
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
