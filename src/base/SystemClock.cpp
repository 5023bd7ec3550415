/*
 * Reads the wall and tick clocks and converts the readings to rounded time stamps and a wrapped
 * tick count. Each read uses the replacement function if one is set, else the std::chrono clock.
 * The replacements are shared static state without a lock.
 */
#include "base/SystemClock.h"

#include <chrono>

namespace rk {

namespace {

// A function-local static is constructed on first use, so it is ready even during static
// initialisation.
std::function<int64_t()>& WallClock() {
    static std::function<int64_t()> clock;
    return clock;
}

std::function<int64_t()>& TickClock() {
    static std::function<int64_t()> clock;
    return clock;
}

}  // namespace

int64_t SystemClock::RoundHalfEven(int64_t value, int64_t unit) {
    int64_t q = value / unit;
    int64_t r = value % unit;
    if (r < 0) {  // floor division, so the remainder lies in [0, unit)
        r += unit;
        --q;
    }
    int64_t twice = 2 * r;
    // A tie moves up only from an odd q: with unit 1000, 2500 gives 2, 3500 gives 4 and -1500
    // gives -2.
    if (twice > unit || (twice == unit && (q & 1) != 0)) ++q;
    return q;
}

int64_t SystemClock::TimeStamp(bool isSeconds) {
    int64_t nanos;
    if (WallClock()) {
        nanos = WallClock()();
    } else {
        nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    }
    return RoundHalfEven(nanos, isSeconds ? 1'000'000'000 : 1'000'000);
}

int32_t SystemClock::TickCount() {
    int64_t ms;
    if (TickClock()) {
        ms = TickClock()();
    } else {
        // The monotonic clock counts from system start on the platforms we run on.
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count();
    }
    // Keeps the low 32 bits, so 2147483648 ms reads as -2147483648; differences should allow for
    // the wrap.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

void SystemClock::SetWallClock(std::function<int64_t()> nanosSinceEpoch) {
    WallClock() = std::move(nanosSinceEpoch);
}

void SystemClock::SetTickClock(std::function<int64_t()> millisSinceStart) {
    TickClock() = std::move(millisSinceStart);
}

}  // namespace rk
