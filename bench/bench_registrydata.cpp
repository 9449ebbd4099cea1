// What the registry data costs a program at its start: reading IANA's bootstrap and the
// program's tables, the Public Suffix List's first name, and working out every TLD's
// route; each the median of many runs, and the resident memory the data and the routes
// hold beside the program's own.
//
//   bench_registrydata [runs]      default 51
#include "bench/ResidentSize.h"
#include "service/registry/DomainName.h"
#include "service/registry/RegistryConfig.h"
#include "service/registry/RegistryRoutes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

template <typename Step>
double medianMs(int runs, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 51;

    const long before = residentKiB();
    QElapsedTimer first;
    first.start();
    const std::shared_ptr<const RegistryData> data = RegistryData::shipped();
    const double loadFirst = double(first.nsecsElapsed()) / 1e6;
    first.restart();
    const DomainName name(QStringLiteral("meinname.co.uk"), SuffixChoice::all(data));
    const double pslFirst = double(first.nsecsElapsed()) / 1e6;
    RegistryConfig config;
    first.restart();
    const auto routes = std::make_unique<RegistryRoutes>(config);
    const double routesFirst = double(first.nsecsElapsed()) / 1e6;
    const long after = residentKiB();

    const double load = medianMs(runs, [] { (void)RegistryData::load(); });
    const double route = medianMs(runs, [&config] { const RegistryRoutes again(config); });
    std::printf("registry data: %lld TLDs, %lld routes (%s)\n", qlonglong(data->tlds().size()),
                qlonglong(routes->all().size()), qPrintable(data->describeBootstrap()));
    std::printf("  first in the process: data %.2f ms, Public Suffix List %.2f ms, routes %.2f ms\n", loadFirst,
                pslFirst, routesFirst);
    std::printf("  median of %d: data %.2f ms, routes %.2f ms\n", runs, load, route);
    std::printf("  resident memory for data, list and routes: %ld KiB\n", after - before);
    return name.rejection() ? 1 : 0;
}
