// Placeholders until the screen services land; the file is deleted then.
#include <stdexcept>

#include "console/console.h"

namespace con {
[[noreturn]] static void not_yet() { throw std::logic_error("not built yet"); }
void ScreenModel::fill(Cell) { not_yet(); }
void ScreenModel::scroll_window(std::uint8_t) { not_yet(); }
std::string ScreenModel::row_text(int) const { not_yet(); }
std::string number_text(double) { not_yet(); }
void Console::clear_screen() { not_yet(); }
void Console::move_cursor(std::optional<int>, std::optional<int>, Place) { not_yet(); }
void Console::set_colour(std::optional<int>, std::optional<int>, std::optional<int>, Place) { not_yet(); }
void Console::print_text(std::string_view) { not_yet(); }
void Console::print_number(double, Place) { not_yet(); }
void Console::next_print_zone() { not_yet(); }
void Console::end_line() { not_yet(); }
void Console::end_program() { not_yet(); }
void Console::show_fatal_report(const FatalError&) { not_yet(); }
void Console::finish() { not_yet(); }
int run_episode(Console&, const std::function<void(Console&)>&) { not_yet(); }
std::string Console::read_line() { not_yet(); }
float Console::read_number() { not_yet(); }
void Console::wait_seconds(float, Place) { not_yet(); }
void Console::seed_random_from_clock() { not_yet(); }
double Console::random_fraction() { not_yet(); }
void Console::run_shell_command(std::string_view, Place) { not_yet(); }
}  // namespace con
