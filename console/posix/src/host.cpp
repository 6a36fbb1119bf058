/*
 * Answers the runner's questions about the system it runs on: where programs lie, which DOS path a
 * file has, what time it is and whether a program ended by the interrupt key's signal. Apart from
 * argv0_, kept for own_location, the host holds no state, so its calls may come in any order.
 */
#include "console/posix/host.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <system_error>
#include <utility>

namespace con {

PosixHost::PosixHost(std::string argv0) : argv0_(std::move(argv0)) {}

std::string PosixHost::own_location() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc, the name the program was started by is taken from the current folder.
  if (ec) path = std::filesystem::absolute(argv0_, ec);
  return path.string();
}

std::vector<std::string> PosixHost::search_folders(std::string_view value) { return split_search_path(value, ':'); }

std::optional<std::string> PosixHost::program_file(const std::string& folder, const std::string& name) {
  const std::filesystem::path candidate = std::filesystem::path(folder) / name;
  std::error_code ec;
  // Folders pass X_OK too when they may be searched, so they are ruled out separately.
  if (::access(candidate.c_str(), X_OK) != 0 || std::filesystem::is_directory(candidate, ec)) return std::nullopt;
  return std::filesystem::absolute(candidate).string();
}

// With /games as the current folder, /games/SUB/A.BAT gives SUB\A.BAT, and /other/A.BAT gives
// nothing. A name without a slash is returned unchecked.
std::optional<std::string> PosixHost::dos_path(const std::string& path) {
  if (path.find('/') == std::string::npos) return path;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  auto relative = std::filesystem::relative(path, here, ec);
  // A folder that is not there has no real path: its name, as written, is
  // still inside or outside drive C:, and the batch is then not found.
  if (!ec && relative.empty())
    relative = std::filesystem::absolute(path, ec).lexically_normal().lexically_relative(here);
  const std::string text = relative.string();
  if (ec || text.empty() || text.rfind("..", 0) == 0) return std::nullopt;
  std::string dos;
  for (char c : text) dos += c == '/' ? '\\' : c;
  return dos;
}

std::int64_t PosixHost::seconds_now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::optional<std::tm> PosixHost::local_time(std::int64_t seconds) {
  const auto when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return std::nullopt;
  return local;
}

bool PosixHost::ended_by_interrupt(const ProgramEnd& end) {
  return end.kind == ProgramEnd::Kind::signalled && end.code == SIGINT;
}

}  // namespace con
