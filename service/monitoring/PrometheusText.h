#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>

// Metrics in Prometheus' text exposition format, version 0.0.4: each family's HELP
// and TYPE line, then its samples, label values and help escaped as the format says.
class PrometheusText
{
public:
    enum class Type { Counter, Gauge, Histogram };
    using Labels = QList<std::pair<QByteArrayView, QByteArray>>;

    static constexpr QByteArrayView contentType{"text/plain; version=0.0.4; charset=utf-8"};

    // Starts a family; its samples follow, each named after it (with _bucket, _sum
    // and _count for a histogram).
    void family(QByteArrayView name, Type type, QByteArrayView help);
    void sample(QByteArrayView name, const Labels& labels, double value);

    QByteArray text() const { return m_text; }

private:
    QByteArray m_text;
};
