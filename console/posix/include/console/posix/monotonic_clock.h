#pragma once
// The machine's one monotonic clock: std::chrono::steady_clock (on Linux,
// CLOCK_MONOTONIC), read as the time since its epoch. Every wait, key arrival
// and tone instant is on it, and the sound threads' condition variables wait
// on it as it is.

#include <chrono>

#include "console/ticks.h"

namespace con {

using MonotonicClock = std::chrono::steady_clock;

inline Nanoseconds monotonic_now() {
  return std::chrono::duration_cast<Nanoseconds>(MonotonicClock::now().time_since_epoch());
}

// An instant of monotonic_now as the clock's own time point, for wait_until.
inline MonotonicClock::time_point monotonic_time_point(Nanoseconds instant) {
  return MonotonicClock::time_point(std::chrono::duration_cast<MonotonicClock::duration>(instant));
}

}  // namespace con
