#pragma once
// The real clock: the monotonic clock for waits, the local time of day for
// the seed, and sleeping that keeps the terminal served.

#include "console/platform.h"
#include "console/posix/monotonic_clock.h"
#include "console/posix/terminal.h"

namespace con {

class PosixClock final : public TickClock {
 public:
  explicit PosixClock(PosixTerminal& terminal) : terminal_(terminal) {}
  Nanoseconds now() override { return monotonic_now(); }
  Ticks ticks_since_midnight() override;
  void sleep_until(Nanoseconds deadline) override { terminal_.wait_until(deadline); }

 private:
  PosixTerminal& terminal_;
};

}  // namespace con
