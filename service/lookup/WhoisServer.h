#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <chrono>

// How one WHOIS server is asked and how its replies read. Registries change these
// texts now and then; their rows in the WHOIS table are the one place to follow them.
struct WhoisServer
{
    enum class Reading { Free, Registered, Throttled, OverDailyLimit, Unclear };

    QLatin1StringView host;
    QLatin1StringView query; // "%1" stands for the ACE name
    // The fields in which the registry names the domain a reply is about.
    QList<QLatin1StringView> nameFields;
    // Whole lines of the reply, read as WhoisReply reads them; "%1" stands for
    // the ACE name, and a text of several lines needs all of them.
    QList<QLatin1StringView> free;
    QList<QLatin1StringView> registered;
    // Anywhere in the reply.
    QList<QLatin1StringView> throttled;
    // Anywhere in the reply: the server takes no more questions from us today.
    QList<QLatin1StringView> overDailyLimit = {};
    // Where the server's day, and with it that limit, ends at midnight: an IANA time
    // zone ("Europe/Amsterdam").
    QByteArrayView dayZone = {};
    // A server whose replies were never recorded: its registered lines count only
    // beside a field of a registration record and without anything that reads like
    // "not found"; it is never taken at its word that a name is free.
    bool unrecorded = false;

    QByteArray queryFor(const QString& name) const;
    // Free only when a free text is there, and neither a registered one nor any
    // field of a registration record: a reply that says both, or neither, is no
    // evidence either way; nor is a reply whose name fields name another domain,
    // whatever else it says.
    Reading read(const QByteArray& reply, const QString& name) const;
    // From now until the server's next midnight in its zone; a whole day where its zone
    // is not known here: asked again too late costs a day's lookups at that server,
    // asked too early it refuses them all the same.
    std::chrono::milliseconds restOfDay(const QDateTime& now) const;

    // How the WHOIS server of a TLD without a recorded reading is asked and read.
    static const WhoisServer& unrecordedReading();
};
