#pragma once
#include "console/console.h"

namespace commrepair {
// The whole episode over a console; it ends by end_program or a fatal error.
void run_commrepair(con::Console& console);
}  // namespace commrepair
