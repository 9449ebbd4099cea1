#pragma once

#include "core/Result.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

// How much of the machine avelin-server takes: the answers it keeps in memory, and
// the threads that serve its clients.
class CapacityOptions
{
public:
    struct Values
    {
        qsizetype cacheEntries = 0;
        int workers = 1;
    };

    CapacityOptions();

    void addTo(QCommandLineParser& parser) const;
    // Fails, in German, when a value is no count it takes.
    Result<Values> read(const QCommandLineParser& parser) const;

    static constexpr qsizetype mostCacheEntries = 1'000'000'000;
    static constexpr int mostWorkers = 256;

private:
    QCommandLineOption m_cacheEntries;
    QCommandLineOption m_workers;
};
