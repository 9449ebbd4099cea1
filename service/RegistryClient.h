#pragma once

#include "contract/Answer.h"
#include "service/DeadlineQueue.h"
#include "service/HostPort.h"
#include "service/ServiceConfig.h"

#include <QHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>

class DomainName;
class HostGate;

// Asks the RDAP or the WHOIS server of a name's registry, politely: every host
// has its own gate, and the client who asks waits there in turn with the others.
class RegistryClient : public QObject
{
    Q_OBJECT

public:
    enum class Service { Rdap, Whois };

    explicit RegistryClient(ServiceConfig config, QObject* parent = nullptr);
    ~RegistryClient() override;

    // False, and done is never called, when the suffix has no server for the
    // service. done may be called before ask returns.
    bool ask(Service service, const DomainName& name, const QHostAddress& client,
             std::function<void(Answer)> done);
    // What a user would recognise; empty when there is no server.
    QString serverName(Service service, const QString& suffix) const;

private:
    QUrl rdapBase(const QString& suffix) const;
    HostPort whoisAddress(const QString& suffix) const;
    HostGate* gate(const QString& host, quint16 port);

    ServiceConfig m_config;
    QNetworkAccessManager m_network;
    // The deadlines of all lookups, waiting or asked.
    DeadlineQueue m_deadlines;
    QHash<QString, HostGate*> m_gates;
};
