#include "platform/network/SystemProxy.h"
#include "net/SafeOrigin.h"

#include <QNetworkProxyFactory>
#include <QUrl>

namespace {

QByteArray curlForm(const QNetworkProxy& proxy, const QUrl& url)
{
    QUrl address;
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
        address.setScheme(QStringLiteral("http"));
        break;
    case QNetworkProxy::HttpCachingProxy:
        // Only good for plain HTTP.
        if (url.scheme() != QLatin1String("http"))
            return {};
        address.setScheme(QStringLiteral("http"));
        break;
    case QNetworkProxy::Socks5Proxy:
        // The proxy resolves the name, as Qt lets it.
        address.setScheme(QStringLiteral("socks5h"));
        break;
    default:
        return {};
    }
    address.setHost(proxy.hostName());
    address.setPort(proxy.port());
    address.setUserName(proxy.user());
    address.setPassword(proxy.password());
    return address.toEncoded();
}

// The first usable one of the system's list, as Qt's own network access takes it.
QByteArray ask(const QUrl& url)
{
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url))) {
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy)
            return {};
        if (const QByteArray form = curlForm(proxy, url); !form.isEmpty())
            return form;
    }
    return {};
}

} // namespace

QByteArray SystemProxy::forUrl(const QUrl& url)
{
    const QString origin = url.scheme() + QLatin1Char('|') + url.host() + QLatin1Char('|')
        + QString::number(url.port(-1));
    const auto now = std::chrono::steady_clock::now();
    auto known = m_answers.find(origin);
    if (known == m_answers.end() || now - known->asked >= kept) {
        // A run asks one service; redirections elsewhere must not pile answers up.
        if (known == m_answers.end() && m_answers.size() >= 64)
            m_answers.clear();
        // This machine's own services, the built-in check service among them, are
        // never behind a proxy, which would reach its own loopback instead.
        known = m_answers.insert(origin, Answer{SafeOrigin::isThisMachine(url.host()) ? QByteArray() : ask(url), now});
    }
    return known->proxy;
}
