#pragma once
// The folder calls on POSIX, inside one folder (the batch runner's drive C:,
// a scratch folder for tests). Every path is resolved below that folder: a
// symbolic link is followed only while it stays inside, and an entry that
// leads out of it is treated as not there.

#include <filesystem>

#include "console/platform.h"

namespace con {

class PosixFolderCalls final : public FolderCalls {
 public:
  explicit PosixFolderCalls(const std::filesystem::path& root);
  ~PosixFolderCalls() override;
  PosixFolderCalls(const PosixFolderCalls&) = delete;
  PosixFolderCalls& operator=(const PosixFolderCalls&) = delete;

  std::optional<std::vector<FolderEntry>> list(const std::string& folder) override;
  std::optional<std::string> find_any_case(const std::string& folder, const std::string& name) override;
  bool is_folder(const std::string& path) override;
  int remove_file(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int make_folder(const std::string& path) override;
  int remove_folder(const std::string& path) override;
  std::optional<std::uintmax_t> free_space(const std::string& folder) override;

 private:
  // Whether `name` in `folder` is there and, a link, leads to something inside.
  bool is_inside(const std::string& folder, const std::string& name) const;
  int root_fd_ = -1;
};

}  // namespace con
