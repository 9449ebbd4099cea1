#include "service/registry/SharedAddresses.h"
#include "core/AddressRule.h"
#include "core/HostPort.h"

#include <QHostAddress>

#include <algorithm>

namespace {

// A gate's host, "HOST:PORT" as HostPort::text() writes it.
const AddressRule hostText{AddressRule::Hosts::AnyHost, std::nullopt};

// "ADDRESS:PORT", an IPv6 address in brackets.
QString atPort(const QHostAddress& address, quint16 port)
{
    return HostPort{address.toString(), port}.text();
}

} // namespace

SharedAddresses::SharedAddresses(std::chrono::milliseconds patience, QObject* parent)
    : QObject(parent), m_patience(patience)
{
}

SharedAddresses::~SharedAddresses()
{
    for (const Resolving& resolving : std::as_const(m_resolving))
        QHostInfo::abortHostLookup(resolving.lookupId);
}

void SharedAddresses::keyOf(const QString& host, Done done)
{
    if (const auto known = m_keys.constFind(host); known != m_keys.cend()) {
        done(*known);
        return;
    }
    const std::optional<HostPort> parsed = hostText.read(host);
    const QHostAddress literal(parsed ? parsed->host : QString());
    // An address is its own key; a name's comes with its addresses.
    if (!parsed || !literal.isNull()) {
        const QString key = parsed ? atPort(literal, parsed->port) : host;
        m_byAddress.insert(key, key);
        settle(host, key);
        done(key);
        return;
    }
    Resolving& resolving = m_resolving[host];
    resolving.waiting.append(std::move(done));
    if (resolving.lookupId >= 0)
        return;
    resolving.patience = new QTimer(this);
    resolving.patience->setSingleShot(true);
    connect(resolving.patience, &QTimer::timeout, this, [this, host] {
        const auto waiting = m_resolving.find(host);
        QHostInfo::abortHostLookup(waiting->lookupId);
        settle(host, host);
    });
    resolving.patience->start(m_patience);
    resolving.lookupId
        = QHostInfo::lookupHost(parsed->host, this, [this, host](const QHostInfo& info) { resolved(host, info); });
}

void SharedAddresses::resolved(const QString& host, const QHostInfo& info)
{
    if (!m_resolving.contains(host))
        return;
    const quint16 port = hostText.read(host)->port;
    QList<QHostAddress> addresses = info.addresses();
    std::sort(addresses.begin(), addresses.end(),
              [](const QHostAddress& a, const QHostAddress& b) { return a.toString() < b.toString(); });
    if (addresses.isEmpty()) {
        // Unknown to DNS: its lookups fail on their own, at a gate of their own.
        settle(host, host);
        return;
    }
    QString key;
    for (const QHostAddress& address : std::as_const(addresses)) {
        key = m_byAddress.value(atPort(address, port));
        if (!key.isEmpty())
            break;
    }
    if (key.isEmpty())
        key = atPort(addresses.first(), port);
    for (const QHostAddress& address : std::as_const(addresses))
        m_byAddress.insert(atPort(address, port), key);
    settle(host, key);
}

void SharedAddresses::settle(const QString& host, const QString& key)
{
    m_keys.insert(host, key);
    const auto resolving = m_resolving.find(host);
    if (resolving == m_resolving.end())
        return;
    const QList<Done> waiting = std::move(resolving->waiting);
    // Deleted later: this may run from its own timer.
    resolving->patience->deleteLater();
    m_resolving.erase(resolving);
    for (const Done& done : waiting)
        done(key);
}
