#pragma once

#include "service/ServiceConfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

// The options that configure a check server, shared by avelin-server and the
// window, which starts one inside itself.
class ServiceOptions
{
public:
    ServiceOptions();

    void addTo(QCommandLineParser& parser) const;
    // Null, with a German errorText, when a value cannot be used.
    std::optional<ServiceConfig> read(const QCommandLineParser& parser, QString* errorText) const;

private:
    QCommandLineOption m_registry;
    QCommandLineOption m_rdap;
    QCommandLineOption m_whois;
};
