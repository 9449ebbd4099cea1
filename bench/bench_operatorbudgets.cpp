// 1,000 names over the window's ten suffixes, 100 under each, through the service's gates
// at the figures of each suffix's own registry operator as shipped (DENIC one lookup at a
// time and one a second; .com and .net on Verisign's one host; .info and .ag in Identity
// Digital's one budget; 2 at a time and 5 a second for the others), each suffix's server
// a fake that answers after 150 ms and refuses with a 429 whatever goes beyond those
// figures. Prints, per budget, its names, figures and when its last answer came, then the
// whole run beside what the figures allow, and the 429s. Time runs SCALE times faster
// than on the wire (every window and the fakes' delay divided by it); the times shown
// are the wire's.
//
//   bench_operatorbudgets [SCALE]      default 10; 1 runs as on the wire (about two minutes)

#include "contract/Suffixes.h"
#include "service/lookup/Lookup.h"
#include "service/registry/RegistryClient.h"
#include "service/registry/RegistryRoutes.h"
#include "tests/service/FakeRdapServer.h"
#include "tests/service/NoRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int namesEach = 100;

struct Budget
{
    QString name;
    HostLimit ceiling;
    QStringList suffixes;
    int names = 0;
    int answered = 0;
    qint64 lastAnswer = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;

    RegistryConfig config;
    askNoRegistry(config);
    const ServicePolicy wire;
    config.limits.startWindow = wire.startWindow / scale;
    config.limits.arrivalMargin = wire.arrivalMargin / scale;
    // Every check waits its turn, however long the queue.
    config.limits.lookupTimeout = 1h;
    const RegistryRoutes shipped{RegistryConfig()};

    // One fake for each server host the ten are asked at, strict at its budget's figures.
    std::map<QString, std::unique_ptr<FakeRdapServer>> fakes;
    std::map<QString, Budget> budgets;
    std::vector<RegistryRoute> routes;
    for (const QString& suffix : Suffixes::all()) {
        RegistryRoute route = shipped.of(suffix);
        auto& fake = fakes[route.rdap.host];
        if (!fake) {
            fake = std::make_unique<FakeRdapServer>();
            fake->behaviour = FakeRdapServer::Behaviour::Domain;
            fake->delay = 150ms / scale;
            fake->strictInFlight = route.rdap.ceiling.inFlight;
            fake->strictPerSecond = int(std::ceil(route.rdap.ceiling.startsPerWindow * scale));
        }
        // The route as shipped, but for where its server is: the budget keeps its name,
        // a host's own budget goes with the host.
        const QString fakeHost = QStringLiteral("127.0.0.1:%1").arg(fake->base().port());
        if (route.rdap.budget == route.rdap.host)
            route.rdap.budget = fakeHost;
        Budget& budget = budgets[route.rdap.budget];
        budget.name = route.rdap.budget == fakeHost ? route.rdap.host : route.rdap.budget;
        budget.ceiling = route.rdap.ceiling;
        budget.suffixes.append(suffix);
        budget.names += namesEach;
        route.rdapBase = fake->base();
        route.rdap.host = fakeHost;
        route.rdap.name = route.rdapBase.toString();
        route.whois = {};
        routes.push_back(route);
    }

    RegistryClient client(config);
    QElapsedTimer timer;
    timer.start();
    int answered = 0;
    int definite = 0;
    const int total = namesEach * int(routes.size());
    // As name.* gives them: the suffixes take turns.
    for (int i = 0; i < namesEach; ++i) {
        for (const RegistryRoute& route : routes) {
            Budget& budget = budgets[route.rdap.budget];
            client.ask(RegistryClient::Protocol::Rdap, route, QStringLiteral("name%1.%2").arg(i).arg(route.suffix),
                       QHostAddress::LocalHost, LookupPriority::Check,
                       [&, budgetOf = &budget](Answer answer, const QString&, const RegistrationDetails&) {
                           definite += answer != Answer::Unknown;
                           ++budgetOf->answered;
                           budgetOf->lastAnswer = timer.elapsed();
                           if (++answered == total)
                               QCoreApplication::exit(0);
                       });
        }
    }
    QCoreApplication::exec();
    const double seconds = double(timer.elapsed()) * scale / 1000;

    std::printf("%-34s %-13s %6s %-44s %9s %9s\n", "budget", "suffixes", "names", "figures", "seconds",
                "bound");
    double bound = 0;
    for (const auto& [key, budget] : budgets) {
        const double allowed = budget.names / budget.ceiling.startsPerWindow;
        bound = std::max(bound, allowed);
        std::printf("%-34s %-13s %6d %-44s %9.1f %9.1f\n", qPrintable(budget.name),
                    qPrintable(budget.suffixes.join(u',')), budget.names,
                    qPrintable(budget.ceiling.text(wire.startWindow)), double(budget.lastAnswer) * scale / 1000,
                    allowed);
    }
    qsizetype refused = 0;
    for (const auto& [host, fake] : fakes)
        refused += fake->refusedRequests().size();
    std::printf("%d names, %d definite answers in %.1f s; the figures allow %.1f s (%.0f%%); %lld 429s\n", total,
                definite, seconds, bound, seconds / bound * 100, static_cast<long long>(refused));
    return 0;
}
