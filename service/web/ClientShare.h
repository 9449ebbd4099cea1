#pragma once

#include <QHash>
#include <QHostAddress>

#include <algorithm>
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
    // The most one list (a batch, the form's names) holds at once: a few, and at most half
    // the client's share, so that the client's single checks, its other lists and, behind a
    // proxy, the other users of its address still get their turn while a long list is
    // asked.
    int perList() const { return std::clamp(m_perClient / 2, 1, mostPerList); }
    static constexpr int mostPerList = 6;
    int taken(const QHostAddress& client) const { return m_taken->value(client); }

private:
    int m_perClient;
    std::shared_ptr<QHash<QHostAddress, int>> m_taken = std::make_shared<QHash<QHostAddress, int>>();
};
