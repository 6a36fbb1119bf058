#pragma once
// DOS file names on the machine's folders: drive C: is the runner's folder,
// '\' separates, names match whatever their case (the exact upper-case name
// first) and new names are made upper-case. Wildcards as DOS matched them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace runbat {

// A DOS name resolved on the machine: the folder (relative to drive C:'s
// folder, "/" between parts) and the entry's name there, as found or, for a
// name not there yet, upper-cased.
struct HostName {
  std::string folder;
  std::string name;  // empty for a folder named by itself ("C:\", "..")
  bool exists = false;
  std::string path() const { return folder.empty() ? name : (name.empty() ? folder : folder + "/" + name); }
};

class DosNames {
 public:
  explicit DosNames(con::FolderCalls& folders) : folders_(folders) {}

  // nullopt when the name is on another drive or its folder is not there.
  std::optional<HostName> resolve(std::string_view dos_name) const;
  // The folder a DOS path names, nullopt when it is none.
  std::optional<std::string> folder(std::string_view dos_path) const;
  // "C:\" and the current folder's parts, upper-cased as DOS shows them.
  std::string shown_current() const;
  std::string shown(const std::string& host_folder) const;

  // The current folder, relative to drive C:'s folder.
  std::string current;

 private:
  // `parts` one folder further down by `part` (".." goes up); false when
  // there is no such folder.
  bool enter(std::vector<std::string>& parts, std::string_view part) const;

  con::FolderCalls& folders_;
};

bool has_wildcards(std::string_view name);
// DOS matching of a name against a pattern with '*' and '?', case-blind, the
// part before the last '.' and the extension each on their own.
bool matches_wildcards(std::string_view pattern, std::string_view name);
// The name REN and COPY give a file whose name matched `source_pattern`
// when the target is `target_pattern` ("*.BAK").
std::string apply_wildcards(std::string_view target_pattern, std::string_view name);

}  // namespace runbat
