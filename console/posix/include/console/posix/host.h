#pragma once
// The runner's host lookups on POSIX: /proc/self/exe for its own file, PATH
// split on ':', '/' between the parts of a path, execute permission for a
// program file, localtime_r, and SIGINT as the user's interrupt.

#include <string>

#include "console/platform.h"

namespace con {

class PosixHost final : public HostLookups {
 public:
  // `argv0` finds the runner's own file where /proc/self/exe cannot.
  explicit PosixHost(std::string argv0);

  std::string own_location() override;
  std::vector<std::string> search_folders(std::string_view value) override;
  std::optional<std::string> program_file(const std::string& folder, const std::string& name) override;
  std::optional<std::string> dos_path(const std::string& path) override;
  std::int64_t seconds_now() override;
  std::optional<std::tm> local_time(std::int64_t seconds) override;
  bool ended_by_interrupt(const ProgramEnd& end) override;

 private:
  std::string argv0_;
};

}  // namespace con
