#pragma once
// The one question the project asks a terminal: where its cursor is. The
// request is CSI 6n (DSR); the answer is CSI row ; column R (CPR), which
// may arrive among typed keys and split across reads.

#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace con::vt {

inline constexpr std::string_view cursor_position_request = "\x1b[6n";

// Finds the first complete report in `bytes`, takes it out (the keys around
// it stay, in order) and returns the position it gives.
std::optional<Cursor> take_cursor_report(std::string& bytes);

}  // namespace con::vt
