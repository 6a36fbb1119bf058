#include "countdown/countdown.h"

namespace countdown {
void run_countdown(con::Console& console) { console.end_program(); }
}  // namespace countdown
