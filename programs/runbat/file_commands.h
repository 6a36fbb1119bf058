#pragma once
// The pure parts of the file commands: COPY's names, DIR's switches and the
// lines of its listing.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runbat {

// COPY source[+source...] [destination]: switches left out.
struct CopyNames {
  std::vector<std::string> sources;  // each named on its own, '+' between them
  std::string destination;           // empty: the current folder
  friend bool operator==(const CopyNames&, const CopyNames&) = default;
};

// nullopt when no source is named.
std::optional<CopyNames> parse_copy(const std::vector<std::string>& words);

// DIR [pattern] [/B].
struct DirSwitches {
  bool bare = false;
  std::string pattern;  // empty: the current folder
  friend bool operator==(const DirSwitches&, const DirSwitches&) = default;
};
DirSwitches parse_dir(const std::vector<std::string>& words);

// One line of DIR's listing: the name and extension in their columns, the
// size (grouped by thousands) or <DIR>, and the local time it was changed
// (blank when unknown).
std::string dir_line(std::string_view name, bool is_folder, std::uintmax_t size, const std::tm* changed);

// The lines after the listing: the count of files and their bytes, and the
// bytes free.
std::string dir_total_line(int files, std::uintmax_t bytes);
std::string dir_free_line(std::uintmax_t bytes);

}  // namespace runbat
