#pragma once

#include "core/Result.h"
#include "service/state/redis/RedisAddress.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

// What avelin-server shares with the other instances of it: where Redis is, how
// many instances share it, and the secret that signs the answers they share. The
// window's own service shares nothing.
class SharedStateOptions
{
public:
    struct Values
    {
        // Null: nothing is shared.
        RedisAddress redis;
        int instances = 1;
        // Empty: no answers are shared, only the limits.
        QByteArray secret;
    };

    SharedStateOptions();

    void addTo(QCommandLineParser& parser) const;
    // Fails, in German, when a value cannot be used. Never repeats a password or
    // a secret in what it says.
    Result<Values> read(const QCommandLineParser& parser) const;

    static constexpr int mostInstances = 1000;
    // A shorter key makes the signature easy to forge.
    static constexpr qsizetype shortestSecret = 16;

private:
    QCommandLineOption m_sharedState;
    QCommandLineOption m_instances;
    QCommandLineOption m_sharedSecret;
    QCommandLineOption m_password;
};
