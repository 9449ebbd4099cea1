#pragma once

#include "core/Result.h"
#include "service/state/redis/RedisAddress.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

// What avelin-server shares with the other instances of it: where Redis is, and
// how many instances share it. The window's own service shares nothing.
class SharedStateOptions
{
public:
    struct Values
    {
        // Null: nothing is shared.
        RedisAddress redis;
        int instances = 1;
    };

    SharedStateOptions();

    void addTo(QCommandLineParser& parser) const;
    // Fails, in German, when a value cannot be used.
    Result<Values> read(const QCommandLineParser& parser) const;

    static constexpr int mostInstances = 1000;

private:
    QCommandLineOption m_sharedState;
    QCommandLineOption m_instances;
};
