#pragma once

#include "core/Result.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QUrl>

#include <optional>

// avelin-server's options for the RDAP bootstrap: a refresh now, and where from.
class RegistryDataOptions
{
public:
    struct Values
    {
        bool updateNow = false;
        // Where IANA's bootstrap is fetched; none: the running service refreshes nothing.
        std::optional<QUrl> source;
    };

    RegistryDataOptions();

    void addTo(QCommandLineParser& parser) const;
    // Fails, in German, for an address that is not to be trusted with the bootstrap.
    Result<Values> read(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_update;
    QCommandLineOption m_source;
};
