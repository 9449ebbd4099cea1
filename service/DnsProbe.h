#pragma once

#include "net/DnsCanary.h"
#include "net/DnsResolver.h"
#include "service/registry/RegistryConfig.h"
#include "service/registry/RegistryRoutes.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTextStream;

// Runs every suffix's DNS canary once and prints whether delegations under it are
// evidence of registration, and if not, why not.
class DnsProbe : public QObject
{
    Q_OBJECT

public:
    DnsProbe(const RegistryConfig& config, QTextStream& out, QObject* parent = nullptr);
    ~DnsProbe() override;

    // finished comes from the event loop, never from inside run.
    void run();
    // Once finished: DNS was switched off, or its delegations count under some suffix.
    bool countsForSomeSuffix() const;

signals:
    void finished();

private:
    struct Row
    {
        QString suffix;
        QString registryName;
        DnsCanary::Verdict verdict;
    };

    void answered();
    void print();

    DnsSetting m_setting;
    RegistryRoutes m_routes;
    SuffixChoice m_suffixes;
    QString m_failure; // why there is no resolver
    std::unique_ptr<DnsResolver> m_resolver;
    std::unique_ptr<DnsCanary> m_canary;
    QTextStream& m_out;
    QList<Row> m_rows;
    qsizetype m_open = 0;
};
