#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"
#include "service/monitoring/CacheUsage.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class Lookup;

// What an operator graphs: the checks answered, each registry host's lookups, their
// durations, throttles and back-offs, the checks waiting for a host, and whether
// Redis is up. Counted as things happen, written out at /metrics.
class ServiceMetrics
{
public:
    // From any of the service's threads.
    void countCheck(Answer answer, AnswerSource source);
    // Follows the lookup at the host ("HOST:PORT") from its submission to its end;
    // forCheck when a check waits for it rather than the look-ahead. Before the lookup
    // is submitted, which may end it at once.
    void watch(Lookup* lookup, const QString& host, bool forCheck);
    void countBackOff(const QString& host);
    // Only where Redis is configured; gone from now on when it is not up.
    void setRedisUp(bool up);
    // When Redis went, while it is gone.
    std::optional<QDateTime> redisGoneSince() const;
    // The answer cache's size and drops go out with the rest.
    void showCache(std::shared_ptr<const CacheUsage> usage) { m_cache = std::move(usage); }
    // A suffix's DNS canary failed, and the answers DNS alone had given under it since
    // it last passed were dropped.
    void countDnsCanaryFailure(const QString& suffix, int answersDropped);
    // Only where DNS is asked: whether its resolver answers, or rests.
    void setDnsAnswering(bool answering) { m_dnsAnswering = answering; }

    // In Prometheus' text format; the connections are the HTTP side's own count.
    QByteArray text(int connectionsOpen) const;

private:
    // Seconds, up to the lookups' ten-second deadline.
    static constexpr std::array<double, 8> bucketBounds{0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
    struct Host
    {
        // By outcome: "free", "registered", "unknown", or "not_started" for one that
        // ended before its turn came.
        std::map<QByteArray, quint64> lookups;
        // Not cumulative here: each lookup counts in the first bucket it fits.
        std::array<quint64, bucketBounds.size() + 1> buckets{};
        double secondsTotal = 0;
        quint64 throttled = 0;
        quint64 backOffs = 0;
        qint64 checksWaiting = 0;
    };
    void lookupEnded(const QString& host, Answer answer, std::optional<double> seconds);

    mutable QMutex m_checksLock;
    std::map<std::pair<Answer, AnswerSource>, quint64> m_checks;
    std::map<QString, Host> m_hosts;
    std::optional<bool> m_redisUp;
    QDateTime m_redisGoneSince;
    std::shared_ptr<const CacheUsage> m_cache;
    std::map<QString, quint64> m_dnsCanaryFailures;
    quint64 m_dnsAnswersDropped = 0;
    std::optional<bool> m_dnsAnswering;
};
