// The live answer cache under names that never come again: NAMES distinct names
// (d0.de, d1.de, ...) asked of the registry one after another, a few hundred at
// once, each delegated in the DNS server given (bench/fake_dns.py), so that DNS alone
// answers and every answer is kept. Prints the resident size, the answers kept and
// those dropped after every tenth of the names: under a limit it levels off.
//
//   bench_answercache --dns HOST:PORT [--names N] [--cache-entries N]

#include "service/registry/LiveRegistry.h"
#include "service/registry/DomainName.h"
#include "bench/ResidentSize.h"
#include "tests/service/NoRegistry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>

#include <cstdio>

namespace {

// A sample's value in the /metrics text.
double sample(const QByteArray& metrics, const QByteArray& name)
{
    for (const QByteArray& line : metrics.split('\n')) {
        if (line.startsWith(name + ' '))
            return line.sliced(name.size() + 1).toDouble();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dnsOption(QStringLiteral("dns"), QStringLiteral("The DNS server."), QStringLiteral("host:port"));
    const QCommandLineOption namesOption(QStringLiteral("names"), QStringLiteral("Names asked."), QStringLiteral("n"),
                                         QStringLiteral("2000000"));
    const QCommandLineOption limitOption(QStringLiteral("cache-entries"), QStringLiteral("The cache's limit."),
                                         QStringLiteral("n"), QString::number(ServicePolicy{}.cacheEntries));
    parser.addOptions({dnsOption, namesOption, limitOption});
    parser.process(app);

    RegistryConfig config;
    // DNS alone: no registry is asked, a delegation is the answer.
    askNoRegistry(config);
    const Result<DnsSetting> dns = DnsSetting::parse(parser.value(dnsOption));
    if (!dns) {
        std::fprintf(stderr, "%s\n", qPrintable(dns.reason()));
        return 2;
    }
    config.dns = *dns;
    config.dnsLimits.perSecond = 1'000'000;
    config.dnsLimits.maxInFlight = 200;
    config.limits.cacheEntries = parser.value(limitOption).toLongLong();
    const qint64 names = parser.value(namesOption).toLongLong();
    LiveRegistry registry(config);

    constexpr int atOnce = 400;
    const QHostAddress client(QHostAddress::LocalHost);
    qint64 asked = 0;
    qint64 answered = 0;
    qint64 registered = 0;
    QElapsedTimer clock;
    clock.start();
    std::printf("%12s %12s %12s %12s %10s\n", "names", "resident MB", "kept", "dropped", "seconds");
    std::function<void()> askNext = [&] {
        const DomainName name(QStringLiteral("d%1.de").arg(asked++));
        registry.ask(name, client, [&](Answer answer) {
            ++answered;
            registered += answer == Answer::Registered ? 1 : 0;
            if (answered % std::max<qint64>(1, names / 10) == 0) {
                const QByteArray metrics = config.metrics->text(0);
                std::printf("%12lld %12.1f %12.0f %12.0f %10.1f\n", answered, residentKiB() / 1024.0,
                            sample(metrics, "avelin_answer_cache_entries"),
                            sample(metrics, "avelin_answer_cache_dropped_total"), clock.elapsed() / 1000.0);
                std::fflush(stdout);
            }
            if (asked < names)
                askNext();
            else if (answered == names)
                QCoreApplication::quit();
        });
    };
    for (int i = 0; i < atOnce && asked < names; ++i)
        askNext();
    app.exec();
    std::printf("registered (by DNS): %lld of %lld\n", registered, names);
    return registered == names ? 0 : 1;
}
