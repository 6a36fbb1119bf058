#pragma once
// A poll timeout in whole milliseconds, rounded up so a wait never wakes
// before its deadline and spins.

#include <algorithm>
#include <chrono>
#include <optional>

#include "console/posix/monotonic_clock.h"

namespace con {

inline int poll_timeout(std::optional<Nanoseconds> deadline) {
  if (!deadline) return -1;
  const Nanoseconds left = std::max(*deadline - monotonic_now(), Nanoseconds(0));
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, 1'000'000'000));
}

}  // namespace con
