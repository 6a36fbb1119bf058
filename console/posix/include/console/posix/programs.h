#pragma once
// Starting a program on POSIX with its own argument and environment lists
// (posix_spawn, never a shell), in a folder below a root, and waiting for it:
// a job of its own with the terminal's foreground, as the interpreter's
// commands are, so Ctrl-C reaches the program alone and a SIGTERM or SIGHUP
// to the caller is passed on to it.

#include <filesystem>

#include "console/platform.h"

namespace con {

class PosixProcessRunner final : public ProcessRunner {
 public:
  explicit PosixProcessRunner(std::filesystem::path root) : root_(std::move(root)) {}
  ProgramEnd run(const ProgramStart& start) override;

 private:
  std::filesystem::path root_;
};

}  // namespace con
