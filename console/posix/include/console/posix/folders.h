#pragma once
// The folder calls on POSIX, inside one folder (the batch runner's drive C:,
// a scratch folder for tests).

#include <filesystem>

#include "console/platform.h"

namespace con {

class PosixFolderCalls final : public FolderCalls {
 public:
  explicit PosixFolderCalls(std::filesystem::path root) : root_(std::move(root)) {}

  std::optional<std::vector<FolderEntry>> list(const std::string& folder) override;
  std::optional<std::string> find_any_case(const std::string& folder, const std::string& name) override;
  bool is_folder(const std::string& path) override;
  int remove_file(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int make_folder(const std::string& path) override;
  int remove_folder(const std::string& path) override;
  std::optional<std::uintmax_t> free_space(const std::string& folder) override;

 private:
  std::filesystem::path at(const std::string& path) const { return path.empty() ? root_ : root_ / path; }
  std::filesystem::path root_;
};

}  // namespace con
