// 1,000 NS questions at once to an unbound of the benchmark's own on 127.0.0.1, 700 of
// them for delegated names: the time they take and the most in flight at once, with
// the politeness limits (50 in flight, 500 a second) and with them lifted, which shows
// what the limits cost and what c-ares on the event loop manages by itself.

#include "net/DnsResolver.h"
#include "tests/net/UnboundServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int names = 1000;
constexpr int delegated = 700;

QString name(int i)
{
    return QStringLiteral("name%1.de").arg(i);
}

QByteArray zones()
{
    QByteArray lines = "    local-zone: \"de.\" static\n";
    for (int i = 0; i < delegated; ++i)
        lines += "    local-data: \"" + name(i).toLatin1() + ". 3600 IN NS ns1.example.net.\"\n";
    return lines;
}

void run(QTextStream& out, const QString& title, const HostPort& server, const DnsLimits& limits)
{
    Result<std::unique_ptr<DnsResolver>> created = DnsResolver::create(server, limits);
    if (!created) {
        out << created.reason() << Qt::endl;
        return;
    }
    DnsResolver& resolver = **created;
    QObject context;
    int answered = 0;
    int delegations = 0;
    int missing = 0; // answers other than delegated and NXDOMAIN
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < names; ++i) {
        resolver.askDelegation(name(i), &context, [&](const DnsDelegation& answer) {
            ++answered;
            delegations += answer.evidence == DnsDelegation::Evidence::Delegated;
            missing += answer.evidence == DnsDelegation::Evidence::None;
            if (answered == names)
                QCoreApplication::quit();
        });
    }
    QCoreApplication::exec();
    out << title.leftJustified(44) << QString::number(clock.elapsed()).rightJustified(6) << " ms"
        << QString::number(resolver.peakInFlight()).rightJustified(8) << QString::number(delegations).rightJustified(12)
        << QString::number(missing).rightJustified(12) << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    UnboundServer unbound(zones());
    if (!unbound.isRunning())
        return 1;
    out << names << " NS questions, " << delegated << " for delegated names, to unbound on "
        << unbound.address().text() << Qt::endl;
    out << QStringLiteral("Limits").leftJustified(44) << "   Time" << "  Peak in flight" << "  Delegated"
        << "  No evidence" << Qt::endl;
    // Unbound's cache is warm for the later runs: the first one pays for its local zone lookups.
    const DnsLimits polite;
    run(out, QStringLiteral("50 in flight, 500 a second (cold)"), unbound.address(), polite);
    run(out, QStringLiteral("50 in flight, 500 a second"), unbound.address(), polite);
    DnsLimits lifted;
    lifted.maxInFlight = names;
    lifted.perSecond = 1000000;
    run(out, QStringLiteral("lifted: 1,000 in flight, no rate"), unbound.address(), lifted);
    DnsLimits inFlightOnly = lifted;
    inFlightOnly.maxInFlight = polite.maxInFlight;
    run(out, QStringLiteral("50 in flight, no rate"), unbound.address(), inFlightOnly);
    return 0;
}
