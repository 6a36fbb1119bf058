#include "console/posix/platform.h"

#include "console/posix/clock.h"
#include "console/posix/command_interpreter.h"
#include "console/posix/files.h"
#include "console/posix/folders.h"
#include "console/posix/host.h"
#include "console/posix/programs.h"
#include "console/posix/terminal.h"
#include "console/posix/tones.h"

namespace con {

namespace {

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
  Parts(DisplayMode mode, int argc, char** argv, const Settings& settings, RenderStyle style, bool ctrl_c_recorded)
      : terminal(mode, style, 0, 1, ctrl_c_recorded ? CtrlC::recorded : CtrlC::ends_program),
        clock(terminal),
        files("."),
        interpreter(files, Environment::from_process(), "."),
        tones(make_tone_output(settings.sound, [this] { terminal.ring_bell(); })),
        tail(joined_arguments(argc, argv)),
        folders("."),
        programs(".", ctrl_c_recorded ? &terminal : nullptr),
        host(argc > 0 ? argv[0] : "") {}
  PosixTerminal terminal;
  PosixClock clock;
  PosixFileSystem files;
  PosixCommandInterpreter interpreter;
  std::unique_ptr<ToneOutput> tones;
  std::string tail;
  PosixFolderCalls folders;
  PosixProcessRunner programs;
  PosixHost host;
};

PosixPlatform::PosixPlatform(DisplayMode mode, int argc, char** argv, const Settings& settings, RenderStyle style,
                             bool ctrl_c_recorded)
    : parts_(std::make_unique<Parts>(mode, argc, argv, settings, style, ctrl_c_recorded)) {}
PosixPlatform::~PosixPlatform() = default;

RunnerTerminal& PosixPlatform::terminal() { return parts_->terminal; }
TickClock& PosixPlatform::clock() { return parts_->clock; }
CommandInterpreter& PosixPlatform::interpreter() { return parts_->interpreter; }
ToneOutput& PosixPlatform::tones() { return *parts_->tones; }
FileSystem& PosixPlatform::files() { return parts_->files; }
std::string PosixPlatform::command_line_tail() { return parts_->tail; }
FolderCalls& PosixPlatform::folders() { return parts_->folders; }
ProcessRunner& PosixPlatform::programs() { return parts_->programs; }
HostLookups& PosixPlatform::host() { return parts_->host; }

}  // namespace con
