#include "console/vt/cursor_report.h"

#include <algorithm>

namespace con::vt {

namespace {

constexpr int largest_coordinate = 9999;

// Reads digits at `at`; nullopt when there are none.
std::optional<int> number_at(const std::string& bytes, size_t& at) {
  const size_t start = at;
  int value = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    value = std::min(largest_coordinate, value * 10 + (bytes[at] - '0'));
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Cursor> take_cursor_report(std::string& bytes) {
  for (size_t start = bytes.find("\x1b["); start != std::string::npos; start = bytes.find("\x1b[", start + 1)) {
    size_t at = start + 2;
    const auto row = number_at(bytes, at);
    if (!row || at >= bytes.size() || bytes[at] != ';') continue;
    ++at;
    const auto column = number_at(bytes, at);
    if (!column || at >= bytes.size() || bytes[at] != 'R') continue;
    bytes.erase(start, at + 1 - start);
    return Cursor{*row, *column};
  }
  return std::nullopt;
}

}  // namespace con::vt
