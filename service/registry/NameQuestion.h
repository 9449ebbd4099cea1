#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"
#include "contract/RegistrationDetails.h"
#include "service/registry/RegistryRoutes.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Lookup;

// One name being asked about, and everyone waiting for its answer. LiveRegistry
// decides where it goes next and reads and writes its fields as it goes; the question
// itself knows what its waiting clients are given, and how the look-ahead hands it
// over to a check or gives it up, so that neither is spread over the registry's steps.
struct NameQuestion
{
    using Done = std::function<void(Answer, AnswerSource, const QString&, const RegistrationDetails&)>;

    // Where it goes, worked out once for its suffix, among the routes it was asked
    // under, which it keeps while it is asked.
    const RegistryRoute* route = nullptr;
    std::shared_ptr<const RegistryRoutes> routes;
    QList<Done> waiting;
    // Whose turn its lookups take at the hosts.
    QHostAddress client;
    // For the look-ahead alone so far.
    bool ahead = false;
    bool withdrawn = false;
    // The lookup asked now, while there is one.
    QPointer<Lookup> lookup;
    // Why each server asked so far could not tell, in the order asked.
    QStringList reasons;
    // What the registry's reply said of the registration.
    RegistrationDetails details;
    // Tells this question's DNS answer and head start from those of one before it.
    quint64 serial = 0;
    bool dnsPending = false;
    // Its question to DNS, withdrawn with it once it is answered.
    std::shared_ptr<QObject> dnsQuestion;
    bool registryAsked = false;
    // How long the delegation DNS showed holds; none without one.
    std::optional<std::chrono::seconds> delegatedFor;
    // The registry's answer while DNS has not told yet.
    std::optional<std::pair<Answer, AnswerSource>> held;

    // A check for the name makes it the check's from now on, asked for client, even
    // one the look-ahead had withdrawn. Whether it was the look-ahead's until now.
    bool takeOver(const QHostAddress& checkClient);
    // The look-ahead wants it no more: a lookup not yet started ends now, and with it
    // the question, which goes no further.
    void withdraw();
    // Why a server asked about it could not tell; nothing when reason is empty.
    void note(const QString& reason);
    // The answer to everyone waiting, with the reasons when it is "cannot tell".
    void deliver(Answer answer, AnswerSource source) const;
};
