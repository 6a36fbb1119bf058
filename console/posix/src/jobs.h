#pragma once
// Starting a program as a job, as a shell does, and waiting for it: the one
// way the machine runs another program (the interpreter's commands, the batch
// runner's programs).
//
// The program starts with every signal at its default and none blocked, in
// its folder, in a process group of its own that has the terminal's
// foreground while it runs (when the caller has it), so the keyboard's
// signals reach it alone. A stop of it stops the caller too, so the shell
// above sees the whole job stop; a SIGTERM or SIGHUP the caller is sent
// meanwhile is passed on to it (signals::ChildForwarding), and the caller
// ends by that signal once the job has ended (the terminal sees to that).

#include <filesystem>
#include <string>
#include <vector>

#include "console/platform.h"

namespace con {

struct JobStart {
  std::filesystem::path program;         // the executable's path, never looked up on a PATH
  std::vector<std::string> arguments;    // argv, argv[0] included
  std::vector<std::string> environment;  // NAME=VALUE
  std::filesystem::path folder;
};

// Runs the job to its end. A start that was refused is `not_started` with
// the errno of the refusal, which the caller turns into its own error number.
ProgramEnd run_job(const JobStart& start);

}  // namespace con
