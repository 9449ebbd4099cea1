/*
 * Declares two command-line options and turns their texts into range-checked numbers. addTo must
 * run before the parser processes the command line, read after it. An option not given yields its
 * default, which passes the same check as a typed value.
 */
#include "service/CapacityOptions.h"
#include "service/gate/ServicePolicy.h"

#include <QLocale>

namespace {

// Both bounds are allowed: with 1 and 256, "256" is taken, while "0", "257", "4x" and an empty
// text give nullopt, as does a number too large for qint64.
std::optional<qint64> count(const QString& text, qint64 least, qint64 most)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

} // namespace

// The help groups the default's digits in German style; the default value itself has none, since
// count refuses "1.000".
CapacityOptions::CapacityOptions()
    : m_cacheEntries(QStringLiteral("cache-entries"),
                     QStringLiteral("Behält höchstens <anzahl> Antworten der Registrierungsstellen im Speicher "
                                    "(je etwa 200 Bytes); ist er voll, fällt die am längsten nicht gebrauchte. "
                                    "Vorgabe %1, 0 behält keine.")
                         .arg(QLocale(QLocale::German).toString(ServicePolicy{}.cacheEntries)),
                     QStringLiteral("anzahl"), QString::number(ServicePolicy{}.cacheEntries)),
      m_workers(QStringLiteral("workers"),
                QStringLiteral("Bedient die Verbindungen mit <anzahl> Threads, die sich den Port, die Antworten und "
                               "die Grenzen je Registrierungsstelle teilen. Vorgabe 1."),
                QStringLiteral("anzahl"), QStringLiteral("1"))
{
}

void CapacityOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({m_cacheEntries, m_workers});
}

Result<CapacityOptions::Values> CapacityOptions::read(const QCommandLineParser& parser) const
{
    // The first bad value ends this with a Failure, so a caller gets both numbers or neither.
    Values values;
    const std::optional<qint64> entries = count(parser.value(m_cacheEntries), 0, mostCacheEntries);
    if (!entries)
        return Failure{QStringLiteral("--cache-entries erwartet eine Anzahl von 0 bis %1, nicht „%2“.")
                           .arg(QLocale(QLocale::German).toString(mostCacheEntries), parser.value(m_cacheEntries))};
    values.cacheEntries = qsizetype(*entries);
    const std::optional<qint64> workers = count(parser.value(m_workers), 1, mostWorkers);
    if (!workers)
        return Failure{QStringLiteral("--workers erwartet eine Anzahl von 1 bis %1, nicht „%2“.")
                           .arg(mostWorkers)
                           .arg(parser.value(m_workers))};
    values.workers = int(*workers);
    return values;
}
