#include "console/posix/clock.h"

#include <ctime>

namespace con {

Ticks PosixClock::ticks_since_midnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  const int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return Ticks(tick_index(Nanoseconds(seconds * 1'000'000'000 + ts.tv_nsec)));
}

}  // namespace con
