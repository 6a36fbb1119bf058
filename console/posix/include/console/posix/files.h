#pragma once
// The file calls on POSIX, inside one folder (the current directory for the
// programs, a scratch folder for tests). Output replaces its file whole: it is
// written to a new file beside it and renamed over the old one on commit.

#include <filesystem>
#include <memory>
#include <string>

#include "console/platform.h"

namespace con {

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(const std::filesystem::path& folder);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::unique_ptr<InputFile> open_input(const std::string& name, int& error) override;
  std::unique_ptr<OutputFile> open_output(const std::string& name, int& error) override;

 private:
  int folder_fd_ = -1;
};

}  // namespace con
