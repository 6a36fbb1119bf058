#include "console/posix/programs.h"

#include <csignal>

#include "console/posix/terminal.h"
#include "error_numbers.h"
#include "jobs.h"

namespace con {

// The program runs as a job of its own, as the interpreter's commands do
// (jobs.h): Ctrl-C reaches it alone, and the caller sees it end by SIGINT.
// With the runner's terminal, a Ctrl-C that reached the job's group while
// the program did not end by it is recorded there, to be asked about.
ProgramEnd PosixProcessRunner::run(const ProgramStart& start) {
  std::vector<std::string> arguments{start.program};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  bool interrupted = false;
  const JobTerminal hand_over{[this] { terminal_->hand_to_job(); }, [this] { terminal_->take_from_job(); },
                              [&] { interrupted = true; }};
  const ProgramEnd end =
      run_job(JobStart{start.program, arguments, start.environment, start.folder.empty() ? root_ : root_ / start.folder,
                       terminal_ ? &hand_over : nullptr});
  // A program that ended by the Ctrl-C is its own report of it.
  if (interrupted && !(end.kind == ProgramEnd::Kind::signalled && end.code == SIGINT)) terminal_->record_interrupt();
  if (end.kind == ProgramEnd::Kind::not_started) return ProgramEnd::not_started(error_number_for_errno(end.code));
  return end;
}

}  // namespace con
