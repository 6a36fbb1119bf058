#pragma once
// The real machine: the POSIX terminal on standard input and output, the
// monotonic and local clocks, /bin/sh as the command interpreter, ALSA (or the
// terminal's bell, or nothing) for tones, files in the current directory, and
// the runner's folders, programs and host lookups.

#include <memory>
#include <string>

#include "console/platform.h"
#include "console/settings.h"
#include "console/vt/renderer.h"

namespace con {

class PosixPlatform final : public RunnerPlatform {
 public:
  // `settings` and `style` are what run_program learnt at start;
  // `ctrl_c_recorded`: Ctrl-C is read as an interrupt instead of ending the
  // program (the batch runner's choice).
  PosixPlatform(DisplayMode mode, int argc, char** argv, const Settings& settings, RenderStyle style,
                bool ctrl_c_recorded = false);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  RunnerTerminal& terminal() override;
  TickClock& clock() override;
  CommandInterpreter& interpreter() override;
  ToneOutput& tones() override;
  FileSystem& files() override;
  std::string command_line_tail() override;
  FolderCalls& folders() override;
  ProcessRunner& programs() override;
  HostLookups& host() override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace con
