#include "platform/network/CurlTransfer.h"

#include <QSocketNotifier>

#include <limits>

namespace {

// The body is never looked at: taken off the connection and dropped.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void initialiseOnce()
{
    // Thread-safe since libcurl 7.84; never cleaned up, other code may still use it.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised);
}

QByteArrayList headerValues(CURL* easy, const char* name)
{
    QByteArrayList values;
    curl_header* header = nullptr;
    for (size_t index = 0;
         curl_easy_header(easy, name, index, CURLH_HEADER, -1, &header) == CURLHE_OK; ++index) {
        values.append(QByteArray(header->value));
        if (index + 1 >= header->amount)
            break;
    }
    return values;
}

} // namespace

CurlTransfer::CurlTransfer(QObject* parent)
    : QObject(parent)
{
    initialiseOnce();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    Q_CHECK_PTR(m_multi);
    Q_CHECK_PTR(m_easy);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlTransfer::socketChanged);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlTransfer::timerChanged);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);

    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, "Avelin/" AVELIN_VERSION);
#ifdef Q_OS_WIN
    // The certificates Windows trusts, as every other program there.
    curl_easy_setopt(m_easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlTransfer::~CurlTransfer()
{
    abort();
    curl_easy_cleanup(m_easy);
    // Closes the kept connection, which calls socketChanged one last time.
    curl_multi_cleanup(m_multi);
}

Result<void> CurlTransfer::start(const QByteArray& url, const QByteArray& proxy)
{
    abort();
    curl_easy_setopt(m_easy, CURLOPT_URL, url.constData());
    // Set even when empty: an empty proxy keeps libcurl from reading one of its own
    // from the environment, so the system's settings alone decide.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, proxy.constData());
    m_error[0] = '\0';
    const CURLMcode added = curl_multi_add_handle(m_multi, m_easy);
    if (added != CURLM_OK)
        return Failure{QString::fromUtf8(curl_multi_strerror(added))};
    m_running = true;
    // The request goes out now rather than one turn of the event loop later, when
    // the timer libcurl has just set would run out: that turn costs a tenth of a
    // check. Acting on its timeout, libcurl names its next one afresh (or none), so
    // the timer is stopped first. Whatever libcurl finished meanwhile (a refused
    // connection) is reported from the event loop all the same.
    m_timer.stop();
    int running = 0;
    curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
    if (running == 0)
        QMetaObject::invokeMethod(
            this,
            [this] {
                finishIfDone();
                updateNotifiers();
            },
            Qt::QueuedConnection);
    updateNotifiers();
    return {};
}

void CurlTransfer::abort()
{
    if (!m_running)
        return;
    m_running = false;
    // A connection in the middle of a response is closed, so nothing of it is left
    // to mix with the next request.
    curl_multi_remove_handle(m_multi, m_easy);
    updateNotifiers();
}

int CurlTransfer::socketChanged(CURL*, curl_socket_t socket, int what, void* transfer, void*)
{
    auto* self = static_cast<CurlTransfer*>(transfer);
    self->watch(socket, what);
    return 0;
}

int CurlTransfer::timerChanged(CURLM*, long timeoutMs, void* transfer)
{
    auto* self = static_cast<CurlTransfer*>(transfer);
    // libcurl must not be called from here; the timer calls it from the event loop.
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(static_cast<int>(qMin<long>(timeoutMs, std::numeric_limits<int>::max())));
    return 0;
}

void CurlTransfer::watch(curl_socket_t socket, int what)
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

void CurlTransfer::updateNotifiers()
{
    // Only now, once libcurl is done: it lets go of its kept connection after every
    // transfer (CURL_POLL_REMOVE) and takes it up again for the next, mostly within
    // the same call. Each notifier switched off and on again costs the event loop
    // a wake-up of its own. A socket that libcurl closes and opens anew under the
    // same number is watched by the same notifiers.
    for (const SocketWatch& watch : std::as_const(m_sockets)) {
        watch.read->setEnabled(watch.wanted == CURL_POLL_IN || watch.wanted == CURL_POLL_INOUT);
        watch.write->setEnabled(watch.wanted == CURL_POLL_OUT || watch.wanted == CURL_POLL_INOUT);
    }
}

void CurlTransfer::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    finishIfDone();
    updateNotifiers();
}

void CurlTransfer::finishIfDone()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != m_easy || !m_running)
            continue;
        const CURLcode code = message->data.result;
        const Result<Response> result = code == CURLE_OK
            ? Result<Response>(response())
            : Result<Response>(Failure{QString::fromUtf8(m_error[0] ? m_error : curl_easy_strerror(code))});
        curl_multi_remove_handle(m_multi, m_easy);
        m_running = false;
        // Last: whoever hears it may start the next transfer at once.
        emit finished(result);
        return;
    }
}

CurlTransfer::Response CurlTransfer::response() const
{
    Response response;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &response.status);
    char* location = nullptr;
    if (curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        response.location = QByteArray(location);
    response.cacheControl = headerValues(m_easy, "Cache-Control");
    response.age = headerValues(m_easy, "Age").value(0);
    return response;
}
