#pragma once
// The file calls on POSIX, inside one folder (the current directory for the
// programs, a scratch folder for tests): a name is resolved below it, and a
// symbolic link is followed only while it stays inside. Output replaces its
// file whole where the folder allows: it is written to a new file beside it
// and put in place on commit. Where the folder refuses that, the old file is
// written in place.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "console/platform.h"

namespace con {

class Descriptor;

class PosixFileSystem final : public FileSystem {
 public:
  // New files start unnamed where the system can link them into place later;
  // `named` is the way of a system that cannot (tests take it too).
  enum class NewFiles { unnamed_where_possible, named };
  explicit PosixFileSystem(const std::filesystem::path& folder, NewFiles new_files = NewFiles::unnamed_where_possible);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::unique_ptr<InputFile> open_input(const std::string& name, int& error) override;
  std::unique_ptr<OutputFile> open_output(const std::string& name, int& error) override;
  std::unique_ptr<OutputFile> open_append(const std::string& name, int& error) override;
  void empty_existing(const std::string& name) override;

 private:
  // The file an output replaces: a regular file the program may write.
  struct OldFile {
    bool exists = false;
    mode_t mode = 0;
  };
  // Where a name is: its folder, opened (when it is not the file system's
  // own folder) and kept open by `folder`, and its name there.
  struct Place {
    std::shared_ptr<const Descriptor> folder;
    int fd = -1;
    std::string name;
  };
  std::optional<Place> place_of(const std::string& name, int& error) const;
  // 0, or the error that refuses writing the file at `place` (75 for a folder
  // or a file without a write bit); fills `old` when there is one to replace.
  int check_old_file(const Place& place, OldFile& old) const;

  int folder_fd_ = -1;
  bool unnamed_files_ = false;  // new files can start unnamed (O_TMPFILE)
  unsigned serial_ = 0;         // numbers the hidden names of new files
};

// Removes every new file that has a name but has not been put in place yet.
// Safe in a signal handler: the handler of an ending signal calls it, so that
// no exit leaves one behind.
void remove_unfinished_files() noexcept;

}  // namespace con
