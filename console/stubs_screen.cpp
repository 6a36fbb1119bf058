// Placeholders until the input services land; the file is deleted then.
#include <stdexcept>

#include "console/console.h"

namespace con {
[[noreturn]] static void not_yet() { throw std::logic_error("not built yet"); }
std::string Console::read_line() { not_yet(); }
float Console::read_number() { not_yet(); }
void Console::wait_seconds(float, Place) { not_yet(); }
void Console::seed_random_from_clock() { not_yet(); }
double Console::random_fraction() { not_yet(); }
void Console::run_shell_command(std::string_view, Place) { not_yet(); }
}  // namespace con
