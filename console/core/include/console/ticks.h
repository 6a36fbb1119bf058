#pragma once
// Time in the PC's units. The system clock ticks 1193180/65536 times a second
// (about 18.2 Hz); music is timed by a play clock of 1193180/2048 Hz.

#include <chrono>
#include <cstdint>
#include <ratio>

namespace con {

// The PC's timer input clock: the system clock and the speaker divide it.
inline constexpr int64_t timer_input_hz = 1193180;

using Ticks = std::chrono::duration<int64_t, std::ratio<65536, timer_input_hz>>;
using PlayTicks = std::chrono::duration<int64_t, std::ratio<2048, timer_input_hz>>;

// A monotonic instant, in nanoseconds from an arbitrary start.
using Nanoseconds = std::chrono::nanoseconds;

// Exact conversions between instants and counts of a clock whose period is a
// ratio of seconds (Ticks, PlayTicks): whole runs of periods that last a whole
// number of nanoseconds are split off first, so no product overflows.
template <class Clock>
struct PeriodRatio {
  // `periods` periods last exactly `nanoseconds` ns.
  static constexpr int64_t nanoseconds = std::ratio_divide<typename Clock::period, std::nano>::num;
  static constexpr int64_t periods = std::ratio_divide<typename Clock::period, std::nano>::den;
};

// Index of the period an instant (>= 0) falls in, rounded down.
template <class Clock>
constexpr int64_t period_index(Nanoseconds t) {
  using R = PeriodRatio<Clock>;
  const int64_t whole = t.count() / R::nanoseconds;
  const int64_t rest = t.count() % R::nanoseconds;
  return whole * R::periods + rest * R::periods / R::nanoseconds;
}

// The first instant at which period `index` has begun (rounded up to whole ns).
template <class Clock>
constexpr Nanoseconds period_start(int64_t index) {
  using R = PeriodRatio<Clock>;
  const int64_t whole = index / R::periods;
  const int64_t rest = index % R::periods;
  return Nanoseconds(whole * R::nanoseconds + (rest * R::nanoseconds + R::periods - 1) / R::periods);
}

// The system clock's ticks.
constexpr int64_t tick_index(Nanoseconds t) { return period_index<Ticks>(t); }
constexpr Nanoseconds tick_start(int64_t index) { return period_start<Ticks>(index); }

static_assert(tick_index(tick_start(123456789)) == 123456789);
static_assert(tick_index(tick_start(123456789) - Nanoseconds(1)) == 123456788);
static_assert(period_index<PlayTicks>(period_start<PlayTicks>(987654321)) == 987654321);
static_assert(period_index<PlayTicks>(period_start<PlayTicks>(987654321) - Nanoseconds(1)) == 987654320);

}  // namespace con
