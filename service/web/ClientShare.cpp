#include "service/web/ClientShare.h"

namespace {

// Gives its place back as it goes; it keeps the table, so a place given back late finds it.
struct Held
{
    Held(std::shared_ptr<QHash<QHostAddress, int>> table, QHostAddress client)
        : table(std::move(table)), client(std::move(client))
    {
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        const auto held = table->find(client);
        if (held != table->end() && --*held <= 0)
            table->erase(held);
    }

    std::shared_ptr<QHash<QHostAddress, int>> table;
    QHostAddress client;
};

} // namespace

ClientShare::ClientShare(int perClient) : m_perClient(perClient) {}

ClientShare::Place ClientShare::take(const QHostAddress& client)
{
    int& taken = (*m_taken)[client];
    if (taken >= m_perClient)
        return nullptr;
    ++taken;
    return std::make_shared<Held>(m_taken, client);
}
