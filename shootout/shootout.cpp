#include "shootout/shootout.h"

namespace shootout {
void run_shootout(con::Console& console) { console.end_program(); }
}  // namespace shootout
