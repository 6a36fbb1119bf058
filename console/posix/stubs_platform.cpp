// Placeholder until the POSIX platform lands; the file is deleted then.
#include <stdexcept>

#include "console/posix/platform.h"

namespace con {
struct PosixPlatform::Parts {};
PosixPlatform::PosixPlatform(DisplayMode, int, char**) { throw std::logic_error("not built yet"); }
PosixPlatform::~PosixPlatform() = default;
Terminal& PosixPlatform::terminal() { throw std::logic_error("not built yet"); }
TickClock& PosixPlatform::clock() { throw std::logic_error("not built yet"); }
CommandInterpreter& PosixPlatform::interpreter() { throw std::logic_error("not built yet"); }
ToneOutput& PosixPlatform::tones() { throw std::logic_error("not built yet"); }
FileSystem& PosixPlatform::files() { throw std::logic_error("not built yet"); }
std::string PosixPlatform::command_line_tail() { throw std::logic_error("not built yet"); }
}  // namespace con
