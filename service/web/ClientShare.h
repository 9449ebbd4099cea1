#pragma once

#include <QHash>
#include <QHostAddress>

#include <memory>

// How many checks each client (by address) may have open at once through the API and
// the check page: a client that asks faster than its registries answer is told to
// wait (429) rather than filling the hosts' queues, where each check would wait out
// its bound and end as "cannot tell". An answer that comes at once (kept, or from a
// file) gives its place back at once, so a client is held back only by what it makes
// the registries do.
class ClientShare
{
public:
    // Held for one check, until its last copy goes; it may outlive the share.
    using Place = std::shared_ptr<void>;

    explicit ClientShare(int perClient);

    // Null when the client holds all its places.
    Place take(const QHostAddress& client);
    int perClient() const { return m_perClient; }
    int taken(const QHostAddress& client) const { return m_taken->value(client); }

private:
    int m_perClient;
    std::shared_ptr<QHash<QHostAddress, int>> m_taken = std::make_shared<QHash<QHostAddress, int>>();
};
