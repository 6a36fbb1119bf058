#pragma once
// Files and folders held in memory, behind both the file calls and the folder
// calls, so that tests of the console's and the programs' logic never touch a
// disk. They refuse what a real folder refuses, with the error numbers the
// real calls give (a missing file 53, a missing folder on the path 76, a
// folder or a read-only file 75), and they take the faults tests inject: a
// disk that fills up, read-only files and folders.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace con::testing {

class MemoryDisk final : public FileSystem, public FolderCalls {
 public:
  // ---- Faults --------------------------------------------------------------------
  // The disk takes `bytes` more (over every file written from now on), then
  // each write falls short, as on a full disk (61).
  void fill_after(std::uintmax_t bytes) { room_ = bytes; }
  // A read-only file is refused for writing (75) and kept; a read-only
  // folder refuses new names, removals and renames in it (75), while its
  // writable files can still be rewritten, as in a real one.
  void make_read_only(const std::string& path);
  // The time of day given to every file written from now on (seconds since
  // the epoch), as a listing shows it.
  std::int64_t clock_seconds = 0;

  // ---- File calls --------------------------------------------------------------
  std::unique_ptr<InputFile> open_input(const std::string& name, int& error) override;
  std::unique_ptr<OutputFile> open_output(const std::string& name, int& error) override;
  std::unique_ptr<OutputFile> open_append(const std::string& name, int& error) override;
  void empty_existing(const std::string& name) override;

  // ---- Folder calls -----------------------------------------------------------
  std::optional<std::vector<FolderEntry>> list(const std::string& folder) override;
  std::optional<std::string> find_any_case(const std::string& folder, const std::string& name) override;
  bool is_folder(const std::string& path) override;
  int remove_file(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int make_folder(const std::string& path) override;
  int remove_folder(const std::string& path) override;
  std::optional<std::uintmax_t> free_space(const std::string& folder) override;

 private:
  class Output;
  class Appending;
  struct Entry {
    bool is_folder = false;
    bool read_only = false;
    std::string bytes;
    std::int64_t modified_seconds = 0;
  };
  // Every entry by its path ("SUB/NAME"); the root folder "" is always there.
  std::map<std::string, Entry> entries_{{std::string(), Entry{true, false, {}, 0}}};
  std::uintmax_t room_ = std::uintmax_t(1) << 30;

  const Entry* find(const std::string& path) const;
  // 0 when the folder that holds `path` exists; else the error number the
  // real call gives: 76 when a part of the way is a file (or, when
  // `missing_way` says so, missing), 53 otherwise.
  int way_to(const std::string& path, int missing_way) const;
  // 0 when names may be added to or taken from the folder holding `path`.
  int may_change_folder_of(const std::string& path) const;
  size_t take_room(size_t wanted);
  void commit_file(const std::string& path, std::string bytes);
};

// A path with "." and empty parts dropped and ".." taken back ("" is the root).
std::string normal_path(std::string_view path);

}  // namespace con::testing
