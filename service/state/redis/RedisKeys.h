#pragma once

#include <QByteArray>
#include <QString>

// Every key the service keeps in Redis starts with one prefix. A registry host's
// keys carry it in braces, so that a Redis cluster keeps them in one slot, where
// one script may use them all.
namespace RedisKeys {

// registries: the fingerprint of the servers asked, so that instances asking other
// servers never see each other's answers.
inline QByteArray answer(const QByteArray& registries, const QString& name)
{
    return QByteArrayLiteral("avelin:answer:") + registries + ':' + name.toUtf8();
}

// Written on each connect, to see that Redis takes writes; it expires at once.
inline QByteArray probe()
{
    return QByteArrayLiteral("avelin:probe");
}

inline QByteArray host(const QString& host, const char* what)
{
    return QByteArrayLiteral("avelin:host:{") + host.toUtf8() + QByteArrayLiteral("}:") + what;
}

} // namespace RedisKeys
