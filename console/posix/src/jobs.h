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
#include <functional>
#include <string>
#include <vector>

#include "console/platform.h"

namespace con {

// A caller that keeps the interrupt key for itself while it holds the
// terminal (the batch runner, which reads Ctrl-C as a key) takes part in the
// hand-over: the job's modes are set only once the job's group has the
// foreground, and the caller's own before it takes the foreground back, so
// the key never makes a signal for the caller's group (which may hold a
// calling shell). A process of the caller's leads the job's group for as
// long as the group has the foreground, so a Ctrl-C typed while the job
// starts, runs or has just ended is seen (`interrupted`) and never lost.
struct JobTerminal {
  std::function<void()> job_has_foreground;  // the terminal's modes for the job
  std::function<void()> job_ended;           // the caller's own modes again
  std::function<void()> interrupted;         // a Ctrl-C reached the job's group
};

struct JobStart {
  std::filesystem::path program;         // the executable's path, never looked up on a PATH
  std::vector<std::string> arguments;    // argv, argv[0] included
  std::vector<std::string> environment;  // NAME=VALUE
  std::filesystem::path folder;
  const JobTerminal* terminal = nullptr;  // the hand-over above, when the caller keeps the interrupt key
};

// Runs the job to its end. A start that was refused is `not_started` with
// the errno of the refusal, which the caller turns into its own error number.
ProgramEnd run_job(const JobStart& start);

}  // namespace con
