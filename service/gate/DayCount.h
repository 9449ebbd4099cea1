#pragma once

#include <chrono>
#include <functional>
#include <optional>

// The lookups one budget has started within the last 24 hours, against its operator's
// cap a day: where they are counted (in this process, in a file that every program of
// the machine's user or its system unit shares, or in Redis for every instance of the
// service) is the count's business alone.
class DayCount
{
public:
    // Empty: counted, the lookup may start. Otherwise nothing is counted: the cap is
    // reached, and this is how long until a start may be counted again.
    using Taken = std::optional<std::chrono::milliseconds>;

    virtual ~DayCount() = default;

    // Counts one more start if the cap allows it; done may be called before take returns.
    virtual void take(std::function<void(Taken)> done) = 0;

    // The window it counts in.
    static constexpr std::chrono::hours day{24};
};
