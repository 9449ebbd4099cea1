#pragma once

#include "contract/Answer.h"
#include "service/registry/RegistryConfig.h"
#include "tests/service/NoRegistry.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/FakeWhoisServer.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

inline const QHostAddress oneClient{QHostAddress::LocalHost};

// Fake registries, and a configuration in which every suffix has no server at
// all unless a test gives it one of the fakes: nothing here reaches a real registry.
struct Rig
{
    using Rdap = FakeRdapServer::Behaviour;
    using Whois = FakeWhoisServer::Behaviour;

    Rig()
    {
        askNoRegistry(config);
        config.limits.lookupTimeout = std::chrono::milliseconds(250);
        // Each host at its limits from the start, unless a test looks at how they adapt.
        config.limits.answersForAnotherLookup = 0;
    }

    void use(const QString& suffix, Rdap rdapBehaviour, Whois whoisBehaviour,
             const QByteArray& reply = QByteArray())
    {
        useRdap(suffix, rdapBehaviour);
        useWhois(suffix, whoisBehaviour, reply);
    }
    void useRdap(const QString& suffix, Rdap behaviour)
    {
        rdap.behaviour = behaviour;
        if (behaviour != Rdap::Absent)
            config.rdapOverrides.insert(suffix, rdap.base());
    }
    void useWhois(const QString& suffix, Whois behaviour, const QByteArray& reply = QByteArray())
    {
        whois.behaviour = behaviour;
        whois.reply = reply;
        if (behaviour != Whois::Absent)
            config.whoisOverrides.insert(suffix, whois.address());
    }

    // .com registered names, each after delay, one at a time, timed out after 1 s.
    void answerOneAtATime(std::chrono::milliseconds delay)
    {
        use(QStringLiteral("com"), Rdap::Domain, Whois::Absent);
        config.limits.lookupTimeout = std::chrono::seconds(1);
        config.limits.lookupsInFlightPerHost = 1;
        config.limits.startsPerWindow = 100;
        rdap.delay = delay;
    }

    FakeRdapServer rdap;
    FakeWhoisServer whois;
    RegistryConfig config;
};

// Collects what a registry answers.
struct Answers
{
    std::function<void(Answer)> collect()
    {
        return [this](Answer answer) { list.append(answer); };
    }
    qsizetype count(Answer answer) const { return list.count(answer); }

    QList<Answer> list;
};

inline QHostAddress client(int number)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(number));
}

inline QStringList names(const QString& suffix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("name%1.%2").arg(i).arg(suffix));
    return list;
}
