#pragma once

#include <QHash>
#include <QHostInfo>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// Which registry hosts are one: host names that resolve to an address in common, on
// the same port, are one server however many names it answers under, and the
// questions to any of them take their turns in one budget. Each host name is
// resolved once, by the system's resolver as the lookups themselves are.
class SharedAddresses : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const QString& key)>;

    // patience: how long a question waits for its host's addresses; past it, the
    // host counts as a server of its own.
    explicit SharedAddresses(std::chrono::milliseconds patience, QObject* parent = nullptr);
    ~SharedAddresses() override;

    // The key of the server that host ("HOST:PORT") is, for the host and every
    // other that shares an address with it; done may come before keyOf returns.
    void keyOf(const QString& host, Done done);
    // The key, if the host's is known already; otherwise the host itself.
    QString knownKeyOf(const QString& host) const { return m_keys.value(host, host); }

private:
    struct Resolving
    {
        int lookupId = -1;
        QList<Done> waiting;
        // A child of this, gone once the host is settled.
        QTimer* patience = nullptr;
    };

    void resolved(const QString& host, const QHostInfo& info);
    void settle(const QString& host, const QString& key);

    std::chrono::milliseconds m_patience;
    // By "HOST:PORT".
    QHash<QString, QString> m_keys;
    // By "ADDRESS:PORT": the key of the server first seen there.
    QHash<QString, QString> m_byAddress;
    QHash<QString, Resolving> m_resolving;
};
