// Placeholders until the file and music services land; the file is deleted then.
#include <stdexcept>

#include "console/console.h"

namespace con {
[[noreturn]] static void not_yet() { throw std::logic_error("not built yet"); }
std::string Console::command_line_text() { not_yet(); }
double Console::number_from_text(std::string_view) { not_yet(); }
void Console::open_input_file(int, std::string_view, Place) { not_yet(); }
void Console::open_output_file(int, std::string_view, Place) { not_yet(); }
double Console::read_file_number(int, Place) { not_yet(); }
void Console::write_file_text(int, std::string_view, Place) { not_yet(); }
void Console::end_file_line(int, Place) { not_yet(); }
void Console::close_all_files(Place) { not_yet(); }
int16 Console::read_back_variable(std::string_view, Place) { not_yet(); }
void Console::play_music(std::string_view, Place) { not_yet(); }
void Console::wait_for_music_to_end() {}
void Console::stop_music() {}
}  // namespace con
