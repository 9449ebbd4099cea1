// The canary's extra load on a registry: 1,000 checks of free names (404s flowing)
// against one RDAP server, at the service's own limits for a host (2 at a time, 5 a
// second), with the canary vouching for an hour (as the service did before) and for
// a minute (as now). Time runs 100 times faster than on the wire: every limit and
// both vouch times are divided by 100, so that the requests come as they would
// over the 200-odd seconds the run takes for real. Prints the requests that reached
// the registry, the canary's among them, and the answers.

#include "service/registry/DomainName.h"
#include "service/registry/LiveRegistry.h"
#include "tests/service/NoRegistry.h"
#include "tests/service/FakeRdapServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

constexpr int checks = 1000;
constexpr int scale = 100;
// Checks asked at once: a run that keeps the host's two lookups busy.
constexpr int outstanding = 4;

struct Figures
{
    int free = 0;
    int unknown = 0;
    qsizetype lookups = 0;
    qsizetype canaries = 0;
    double seconds = 0; // as it would take on the wire
};

Figures run(std::chrono::milliseconds vouchTime)
{
    FakeRdapServer rdap;
    RegistryConfig config;
    askNoRegistry(config);
    config.rdapOverrides.insert(QStringLiteral("com"), rdap.base());
    const ServicePolicy wire;
    config.limits.lookupTimeout = wire.lookupTimeout / scale;
    config.limits.startWindow = wire.startWindow / scale;
    config.limits.arrivalMargin = wire.arrivalMargin / scale;
    config.limits.canaryTime = vouchTime / scale;
    LiveRegistry registry(config);

    Figures figures;
    int asked = 0;
    int answered = 0;
    QElapsedTimer timer;
    timer.start();
    std::function<void()> next = [&] {
        if (asked == checks)
            return;
        const QString name = QStringLiteral("frei%1.com").arg(asked++);
        registry.ask(DomainName(name), QHostAddress::LocalHost, [&](Answer answer) {
            ++(answer == Answer::Free ? figures.free : figures.unknown);
            if (++answered == checks)
                QCoreApplication::exit(0);
            else
                QMetaObject::invokeMethod(QCoreApplication::instance(), next, Qt::QueuedConnection);
        });
    };
    for (int i = 0; i < outstanding; ++i)
        next();
    QCoreApplication::exec();
    figures.seconds = double(timer.elapsed()) * scale / 1000;
    figures.lookups = rdap.requests().size();
    figures.canaries = rdap.canaryRequests().size();
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("%-22s %7s %7s %8s %8s %9s %9s\n", "canary vouches", "free", "unknown", "lookups", "canary",
                "requests", "seconds");
    for (const auto& [label, vouchTime] :
         {std::pair{"1 h (before)", std::chrono::milliseconds(1h)}, std::pair{"1 min (now)", std::chrono::milliseconds(1min)}}) {
        const Figures figures = run(vouchTime);
        std::printf("%-22s %7d %7d %8lld %8lld %9lld %9.0f\n", label, figures.free, figures.unknown,
                    static_cast<long long>(figures.lookups), static_cast<long long>(figures.canaries),
                    static_cast<long long>(figures.lookups + figures.canaries), figures.seconds);
    }
    return 0;
}
