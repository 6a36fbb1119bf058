#include "commrepair/commrepair.h"

namespace commrepair {
void run_commrepair(con::Console& console) { console.end_program(); }
}  // namespace commrepair
