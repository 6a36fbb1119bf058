#pragma once
// Starting a program on POSIX with its own argument and environment lists
// (posix_spawn, never a shell), in a folder below a root, and waiting for it:
// a job of its own with the terminal's foreground, as the interpreter's
// commands are, so Ctrl-C reaches the program alone and a SIGTERM or SIGHUP
// to the caller is passed on to it.

#include <filesystem>

#include "console/platform.h"

namespace con {

class PosixTerminal;

class PosixProcessRunner final : public ProcessRunner {
 public:
  // With `terminal` (one that reads Ctrl-C as a key, the batch runner's),
  // the terminal is handed to the program and taken back so that the
  // interrupt key never reaches the runner's own process group, and a Ctrl-C
  // typed while the program starts, runs or has just ended is recorded there.
  explicit PosixProcessRunner(std::filesystem::path root, PosixTerminal* terminal = nullptr)
      : root_(std::move(root)), terminal_(terminal) {}
  ProgramEnd run(const ProgramStart& start) override;

 private:
  std::filesystem::path root_;
  PosixTerminal* terminal_;
};

}  // namespace con
