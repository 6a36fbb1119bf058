#include "console/posix/platform.h"

#include <cstdlib>
#include <stdexcept>

#include "console/posix/clock.h"
#include "console/posix/files.h"
#include "console/posix/terminal.h"

namespace con {

namespace {

// Stands in until the real interpreter is wired: no command can run yet.
class UnavailableInterpreter final : public CommandInterpreter {
 public:
  int run(std::string_view) override { throw std::logic_error("no command interpreter yet"); }
};

// Keeps the music's timing without a device: everything counts as played.
class SilentToneOutput final : public ToneOutput {
 public:
  void play(Tone, Nanoseconds) override {}
  Nanoseconds played_until(Nanoseconds now) override { return now; }
  void silence() override {}
};

std::string joined_arguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace

struct PosixPlatform::Parts {
  Parts(DisplayMode mode, int argc, char** argv)
      : terminal(mode, RenderStyle::from_environment([](const char* name) -> const char* { return std::getenv(name); })),
        clock(terminal),
        files("."),
        tail(joined_arguments(argc, argv)) {}
  PosixTerminal terminal;
  PosixClock clock;
  PosixFileSystem files;
  UnavailableInterpreter interpreter;
  SilentToneOutput tones;
  std::string tail;
};

PosixPlatform::PosixPlatform(DisplayMode mode, int argc, char** argv)
    : parts_(std::make_unique<Parts>(mode, argc, argv)) {}
PosixPlatform::~PosixPlatform() = default;

Terminal& PosixPlatform::terminal() { return parts_->terminal; }
TickClock& PosixPlatform::clock() { return parts_->clock; }
CommandInterpreter& PosixPlatform::interpreter() { return parts_->interpreter; }
ToneOutput& PosixPlatform::tones() { return parts_->tones; }
FileSystem& PosixPlatform::files() { return parts_->files; }
std::string PosixPlatform::command_line_tail() { return parts_->tail; }

}  // namespace con
