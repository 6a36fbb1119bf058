#pragma once
#include "console/console.h"

namespace shootout {
// The whole episode over a console; it ends by end_program or a fatal error.
void run_shootout(con::Console& console);
}  // namespace shootout
