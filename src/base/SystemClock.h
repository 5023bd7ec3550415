#pragma once
// The wall clock and the tick clock that time stamps and start-up logs read, each replaceable by
// tests. Replace them on the main thread before other threads read them.
#include <cstdint>
#include <functional>

namespace rk {

class SystemClock {
public:
    // Whole seconds (or milliseconds when isSeconds is false) since 1970-01-01 00:00 UTC,
    // rounded to the nearest unit with halves to even.
    static int64_t TimeStamp(bool isSeconds = true);
    // Milliseconds since system start, wrapped to a signed 32-bit value.
    static int32_t TickCount();
    // Nanoseconds since 1970 UTC, and milliseconds since system start. An empty function
    // restores the system clock.
    static void SetWallClock(std::function<int64_t()> nanosSinceEpoch);
    static void SetTickClock(std::function<int64_t()> millisSinceStart);
    // Rounds value / unit to the nearest integer, halves to even (unit > 0).
    static int64_t RoundHalfEven(int64_t value, int64_t unit);
};

}  // namespace rk
