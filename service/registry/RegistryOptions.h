#pragma once

#include "core/Result.h"
#include "service/registry/RegistryConfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

// The options that configure a check server, shared by avelin-server, avelin-check
// and the window, which starts one inside itself.
class RegistryOptions
{
public:
    // What each program answers for without --suffixes.
    enum class Offered {
        Usual, // the window's ten, which its message names
        All,
    };

    explicit RegistryOptions(Offered offered = Offered::Usual);

    void addTo(QCommandLineParser& parser) const;
    // Fails, in German, when a value cannot be used.
    Result<RegistryConfig> read(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_registry;
    QCommandLineOption m_rdap;
    QCommandLineOption m_whois;
    QCommandLineOption m_dns;
    QCommandLineOption m_suffixes;
    Offered m_offered;
};
