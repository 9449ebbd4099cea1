/*
 * Counts checks, registry lookups, back-offs, DNS canary failures and the Redis state in memory,
 * and writes them all out when text() is called. watch() ties a lookup's signals to its host's
 * counters, and lookupEnded() files the result under an outcome and a duration bucket. Only
 * m_checks has a lock; the other members are unguarded, so their setters, the lookup signals and
 * text() have to run on one thread.
 */
#include "service/monitoring/ServiceMetrics.h"
#include "contract/AnswerJson.h"
#include "service/lookup/Lookup.h"
#include "service/monitoring/PrometheusText.h"

#include <QElapsedTimer>

#include <memory>

namespace {

// These tokens become label values, both for checks and for lookup outcomes; changing one starts a
// new time series for whoever graphs it.
QByteArray answerToken(Answer answer)
{
    switch (answer) {
    case Answer::Syntax:
        return QByteArrayLiteral("syntax");
    case Answer::UnsupportedSuffix:
        return QByteArrayLiteral("unsupported_suffix");
    case Answer::Free:
        return QByteArrayLiteral("free");
    case Answer::Registered:
        return QByteArrayLiteral("registered");
    case Answer::Unknown:
        break;
    }
    return QByteArrayLiteral("unknown");
}

QByteArray bound(double seconds)
{
    return QByteArray::number(seconds, 'g', 6);
}

} // namespace

void ServiceMetrics::countCheck(Answer answer, AnswerSource source)
{
    const QMutexLocker locked(&m_checksLock);
    ++m_checks[{answer, source}];
}

// The handlers capture this, so the metrics have to outlive the lookups they watch. Connecting
// after submission could miss started or finished, and checksWaiting would then never come back
// down.
void ServiceMetrics::watch(Lookup* lookup, const QString& host, bool forCheck)
{
    // Raised here and lowered exactly once: by started, or by finished if the lookup ended before
    // it started. The index also creates the host's entry, so the host shows up with zeros from
    // its first lookup on.
    if (forCheck)
        ++m_hosts[host].checksWaiting;
    // The lookup's own: it goes with it.
    auto startedAt = std::make_shared<std::optional<QElapsedTimer>>();
    // Both handlers share the optional: started fills it, and finished reads from it whether there
    // is a duration at all. With the lookup as context, the connections end when it is destroyed.
    QObject::connect(lookup, &Lookup::started, lookup, [this, host, forCheck, startedAt] {
        startedAt->emplace().start();
        if (forCheck)
            --m_hosts[host].checksWaiting;
    });
    QObject::connect(lookup, &Lookup::finished, lookup, [this, host, forCheck, startedAt](Answer answer) {
        if (!startedAt->has_value() && forCheck)
            --m_hosts[host].checksWaiting;
        lookupEnded(host, answer,
                    *startedAt ? std::optional<double>(double((*startedAt)->nsecsElapsed()) / 1e9) : std::nullopt);
    });
    QObject::connect(lookup, &Lookup::throttled, lookup, [this, host] { ++m_hosts[host].throttled; });
}

void ServiceMetrics::lookupEnded(const QString& host, Answer answer, std::optional<double> seconds)
{
    // A lookup that never started gets no duration, so it is missing from the buckets and the sum,
    // and the histogram's count covers started lookups only.
    Host& counts = m_hosts[host];
    if (!seconds) {
        ++counts.lookups[QByteArrayLiteral("not_started")];
        return;
    }
    ++counts.lookups[answerToken(answer)];
    // Bounds are inclusive: 0.25 s lands in the bucket for 0.25, 0.3 s in the one for 0.5 (index
    // 3). Beyond 10 s find_if returns end, which gives index 8, the extra last slot written as
    // +Inf.
    const auto fits = std::find_if(bucketBounds.begin(), bucketBounds.end(),
                                   [&](double upper) { return *seconds <= upper; });
    ++counts.buckets[std::size_t(fits - bucketBounds.begin())];
    counts.secondsTotal += *seconds;
}

void ServiceMetrics::countBackOff(const QString& host)
{
    ++m_hosts[host].backOffs;
}

void ServiceMetrics::setRedisUp(bool up)
{
    // An unset m_redisUp also compares unequal to false, so a first report of "down" sets the
    // time. Repeated reports of "down" leave it alone, and it keeps marking the start of the
    // outage.
    if (!up && m_redisUp != false)
        m_redisGoneSince = QDateTime::currentDateTimeUtc();
    m_redisUp = up;
}

std::optional<QDateTime> ServiceMetrics::redisGoneSince() const
{
    // True both when Redis is up and when setRedisUp() was never called; neither has a time to
    // give.
    if (m_redisUp != false)
        return std::nullopt;
    return m_redisGoneSince;
}

void ServiceMetrics::countDnsCanaryFailure(const QString& suffix, int answersDropped)
{
    ++m_dnsCanaryFailures[suffix];
    m_dnsAnswersDropped += quint64(answersDropped);
}

QByteArray ServiceMetrics::text(int connectionsOpen) const
{
    using Type = PrometheusText::Type;
    PrometheusText out;
    out.family("avelin_checks_total", Type::Counter,
               "Checks answered, by answer (as the result page names it, and as avelin-check does) and the "
               "source that gave it.");
    QMutexLocker checksLocked(&m_checksLock);
    // Copied under the lock and formatted after it is released, so threads in countCheck() wait
    // for the copy at most, not for the text.
    const auto checks = m_checks;
    checksLocked.unlock();
    for (const auto& [key, count] : checks) {
        const QLatin1StringView source = AnswerSources::token(key.second);
        const QLatin1StringView result = AnswerJson::word(key.first);
        out.sample("avelin_checks_total",
                   {{"answer", answerToken(key.first)},
                    {"result", QByteArray(result.data(), result.size())},
                    {"source", QByteArray(source.data(), source.size())}},
                   double(count));
    }
    out.family("avelin_registry_lookups_total", Type::Counter,
               "Lookups at each registry host, by outcome; not_started ended before its turn came.");
    // The hosts are walked once per family rather than once overall, because the format wants a
    // family's samples together in one group.
    for (const auto& [host, counts] : m_hosts) {
        for (const auto& [outcome, count] : counts.lookups)
            out.sample("avelin_registry_lookups_total", {{"host", host.toUtf8()}, {"outcome", outcome}}, double(count));
    }
    out.family("avelin_registry_lookup_duration_seconds", Type::Histogram,
               "Time from a lookup's start at the registry host to its answer.");
    for (const auto& [host, counts] : m_hosts) {
        // Turns the separate buckets into the running totals the format asks for. Counts of 2, 0
        // and 3 in the first three are written as 2, 2 and 5. After the last bucket, below is the
        // number of timed lookups, so +Inf and _count agree.
        quint64 below = 0;
        for (std::size_t i = 0; i < counts.buckets.size(); ++i) {
            below += counts.buckets[i];
            const QByteArray upper = i < bucketBounds.size() ? bound(bucketBounds[i]) : QByteArrayLiteral("+Inf");
            out.sample("avelin_registry_lookup_duration_seconds_bucket", {{"host", host.toUtf8()}, {"le", upper}},
                       double(below));
        }
        out.sample("avelin_registry_lookup_duration_seconds_sum", {{"host", host.toUtf8()}}, counts.secondsTotal);
        out.sample("avelin_registry_lookup_duration_seconds_count", {{"host", host.toUtf8()}}, double(below));
    }
    out.family("avelin_registry_throttled_total", Type::Counter,
               "Answers of a registry host that asked to be left alone: HTTP 429 or a WHOIS throttle text.");
    for (const auto& [host, counts] : m_hosts)
        out.sample("avelin_registry_throttled_total", {{"host", host.toUtf8()}}, double(counts.throttled));
    out.family("avelin_registry_backoffs_total", Type::Counter,
               "Times the service left a registry host alone and ended the lookups waiting for it.");
    for (const auto& [host, counts] : m_hosts)
        out.sample("avelin_registry_backoffs_total", {{"host", host.toUtf8()}}, double(counts.backOffs));
    out.family("avelin_registry_checks_waiting", Type::Gauge,
               "Lookups for checks that wait for their turn at a registry host.");
    for (const auto& [host, counts] : m_hosts)
        out.sample("avelin_registry_checks_waiting", {{"host", host.toUtf8()}}, double(counts.checksWaiting));
    // Absent until showCache() was called. Relaxed loads are enough, since each number stands
    // alone; entries and dropped may come from slightly different moments.
    if (m_cache) {
        out.family("avelin_answer_cache_entries", Type::Gauge, "Answers kept, at most --cache-entries.");
        out.sample("avelin_answer_cache_entries", {}, double(m_cache->entries.load(std::memory_order_relaxed)));
        out.family("avelin_answer_cache_limit", Type::Gauge, "The most answers kept (--cache-entries).");
        out.sample("avelin_answer_cache_limit", {}, double(m_cache->limit));
        out.family("avelin_answer_cache_dropped_total", Type::Counter,
                   "Answers dropped before their time, the least recently used first, to keep the limit.");
        out.sample("avelin_answer_cache_dropped_total", {}, double(m_cache->dropped.load(std::memory_order_relaxed)));
    }
    out.family("avelin_http_connections_open", Type::Gauge, "Client connections the service holds.");
    out.sample("avelin_http_connections_open", {}, connectionsOpen);
    // Asks whether the state was ever set, not whether it is true: a resting resolver still writes
    // 0, while without DNS the whole group is left out, canary counts included.
    if (m_dnsAnswering) {
        out.family("avelin_dns_up", Type::Gauge,
                   "1 while the resolver answers, 0 while it rests after questions it did not answer in time.");
        out.sample("avelin_dns_up", {}, *m_dnsAnswering ? 1 : 0);
        out.family("avelin_dns_canary_failures_total", Type::Counter,
                   "DNS canaries that failed: delegations under the suffix count for nothing meanwhile.");
        for (const auto& [suffix, count] : m_dnsCanaryFailures)
            out.sample("avelin_dns_canary_failures_total", {{"suffix", suffix.toUtf8()}}, double(count));
        out.family("avelin_dns_answers_dropped_total", Type::Counter,
                   "Answers that DNS alone gave, dropped from the store when the suffix's canary failed.");
        out.sample("avelin_dns_answers_dropped_total", {}, double(m_dnsAnswersDropped));
    }
    // As with DNS, the family is missing unless setRedisUp() was called, so 0 means an outage and
    // not a service without Redis.
    if (m_redisUp) {
        out.family("avelin_redis_up", Type::Gauge,
                   "1 while the state shared through Redis is reachable, 0 while the instance works alone.");
        out.sample("avelin_redis_up", {}, *m_redisUp ? 1 : 0);
    }
    return out.text();
}
