#pragma once
// A fresh folder for a test that runs files and programs for real, removed
// with everything in it at the end.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace con::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The whole content of a file in the folder, nullopt if it is missing.
  std::optional<std::string> file(const std::string& name) const;
  // Writes `bytes` as the whole of `name`, past every check of the file calls.
  void put_file(const std::string& name, std::string_view bytes) const;
  // The names in the folder or in its sub-folder `folder` (hidden ones too).
  std::set<std::string> names(const std::string& folder = "") const;

 private:
  std::filesystem::path path_;
};

}  // namespace con::testing
