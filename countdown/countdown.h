#pragma once
#include "console/console.h"

namespace countdown {
// The whole episode over a console; it ends by end_program or a fatal error.
void run_countdown(con::Console& console);
}  // namespace countdown
