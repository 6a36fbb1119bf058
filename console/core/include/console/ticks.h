#pragma once
// Time in the PC's units. The system clock ticks 1193180/65536 times a second
// (about 18.2 Hz); music is timed by a play clock of 1193180/2048 Hz.

#include <chrono>
#include <cstdint>

namespace con {

using Ticks = std::chrono::duration<int64_t, std::ratio<65536, 1193180>>;
using PlayTicks = std::chrono::duration<int64_t, std::ratio<2048, 1193180>>;

// A monotonic instant, in nanoseconds from an arbitrary start.
using Nanoseconds = std::chrono::nanoseconds;

// One tick is 16384e9 / 298295 ns exactly (65536/1193180 s, reduced by 4).
// The sums below split off whole periods of that ratio so no product overflows.
inline constexpr int64_t tick_ratio_ns = 16'384'000'000'000;  // ns in 298295 ticks
inline constexpr int64_t tick_ratio_ticks = 298'295;

// Index of the tick a monotonic instant falls in (rounded down); t >= 0.
constexpr int64_t tick_index(Nanoseconds t) {
  const int64_t whole = t.count() / tick_ratio_ns;
  const int64_t rest = t.count() % tick_ratio_ns;
  return whole * tick_ratio_ticks + rest * tick_ratio_ticks / tick_ratio_ns;
}

// The first instant at which tick `index` has begun (rounded up to whole ns).
constexpr Nanoseconds tick_start(int64_t index) {
  const int64_t whole = index / tick_ratio_ticks;
  const int64_t rest = index % tick_ratio_ticks;
  return Nanoseconds(whole * tick_ratio_ns + (rest * tick_ratio_ns + tick_ratio_ticks - 1) / tick_ratio_ticks);
}

static_assert(tick_index(tick_start(123456789)) == 123456789);
static_assert(tick_index(tick_start(123456789) - Nanoseconds(1)) == 123456788);

}  // namespace con
