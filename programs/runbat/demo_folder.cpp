/*
 * Works out where the demo is installed and where the player's copy belongs, then fills that copy
 * from the installed folder. The two path functions only compute; bring_demo_up_to_date touches
 * the disk and passes each directory entry to copy_if_missing. Failures travel as text, and an
 * empty string means success.
 */
#include "runbat/demo_folder.h"

#include <system_error>

namespace runbat {

namespace fs = std::filesystem;

fs::path installed_demo(const fs::path& runner, const fs::path& from_programs) {
  return (runner.parent_path() / from_programs).lexically_normal();
}

namespace {

// A name the player's folder already holds, as anything, is the player's own.
std::string copy_if_missing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return {};
  // symlink_status looks at the link itself, so even a dangling link counts as a name the player
  // holds and is not written through.
  if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) return {};
  if (!fs::copy_file(from, to, ec)) return "cannot copy " + from.string() + ": " + ec.message();
  // The installed file is read-only and the copy can inherit that mode, which would stop the
  // player's saves.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  if (ec) return "cannot make " + to.string() + " writable: " + ec.message();
  return {};
}

}  // namespace

std::optional<fs::path> player_demo_folder(const char* xdg_data_home, const char* home) {
  // An empty or relative XDG_DATA_HOME is ignored, as the XDG base directory rules have it.
  if (xdg_data_home && fs::path(xdg_data_home).is_absolute()) return fs::path(xdg_data_home) / "episodes" / "demo";
  if (home && fs::path(home).is_absolute()) return fs::path(home) / ".local" / "share" / "episodes" / "demo";
  return std::nullopt;
}

std::string bring_demo_up_to_date(const fs::path& installed, const fs::path& player) {
  std::error_code ec;
  if (!fs::is_directory(installed, ec)) return "the demo is not installed in " + installed.string();
  fs::create_directories(player, ec);
  if (ec) return "cannot make " + player.string() + ": " + ec.message();
  fs::directory_iterator entries(installed, ec);
  // A failed increment sets ec and ends the loop, so the check after it tells a read error from a
  // normal end.
  for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
    std::string failure = copy_if_missing(entries->path(), player / entries->path().filename());
    if (!failure.empty()) return failure;
  }
  if (ec) return "cannot read " + installed.string() + ": " + ec.message();
  return {};
}

}  // namespace runbat
