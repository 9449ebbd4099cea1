#pragma once

#include "core/Result.h"
#include "service/registry/RegistryConfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

// The options that configure a check server, shared by avelin-server and the
// window, which starts one inside itself.
class RegistryOptions
{
public:
    RegistryOptions();

    void addTo(QCommandLineParser& parser) const;
    // Fails, in German, when a value cannot be used.
    Result<RegistryConfig> read(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_registry;
    QCommandLineOption m_rdap;
    QCommandLineOption m_whois;
    QCommandLineOption m_dns;
};
