#pragma once
// The DOS command interpreter on POSIX: `echo TEXT > FILE` is carried out here
// through the file calls (so the file is replaced whole), every other command
// by /bin/sh with the program's environment, in the program's folder, or by
// the batch runner when COMSPEC names it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/environment.h"
#include "console/platform.h"

namespace con {

class PosixCommandInterpreter final : public CommandInterpreter {
 public:
  // `shell` is the program that runs commands other than echo; only tests
  // name another one, to meet an interpreter that cannot be started. A
  // COMSPEC in `environment` that is an absolute path ending in `runbat`
  // takes its place: the command goes to it as {COMSPEC, "/C", command}.
  PosixCommandInterpreter(FileSystem& files, Environment environment, std::filesystem::path working_folder,
                          std::filesystem::path shell = "/bin/sh");

  CommandResult run(std::string_view command_line) override;

 private:
  // Starts `program` and waits for it; 0, or the error number of the refusal.
  int run_shell(const std::filesystem::path& program, const std::vector<std::string>& arguments);

  FileSystem& files_;
  Environment environment_;
  std::filesystem::path working_folder_;
  std::filesystem::path shell_;
  std::optional<std::filesystem::path> batch_runner_;
};

}  // namespace con
