#include "console/posix/programs.h"

#include "error_numbers.h"
#include "jobs.h"

namespace con {

// The program runs as a job of its own, as the interpreter's commands do
// (jobs.h): Ctrl-C reaches it alone, and the caller sees it end by SIGINT.
ProgramEnd PosixProcessRunner::run(const ProgramStart& start) {
  std::vector<std::string> arguments{start.program};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  const ProgramEnd end = run_job(
      JobStart{start.program, arguments, start.environment, start.folder.empty() ? root_ : root_ / start.folder});
  if (end.kind == ProgramEnd::Kind::not_started) return ProgramEnd::not_started(error_number_for_errno(end.code));
  return end;
}

}  // namespace con
