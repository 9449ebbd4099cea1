#pragma once

#include <QtGlobal>

#include <atomic>

// How full the answer cache is, for /metrics: read while the cache is written.
struct CacheUsage
{
    std::atomic<qsizetype> entries{0};
    qsizetype limit = 0;
    // Entries dropped, the least recently used first, to make room for new ones;
    // expired ones do not count.
    std::atomic<quint64> dropped{0};
};
