#pragma once
// The real machine under a test platform: the POSIX file and folder calls in
// a scratch folder, and the real command interpreter running there, for the
// tests that are about the machine itself (full disks, folder modes, links,
// the shell).

#include <filesystem>
#include <memory>

#include "console/posix/command_interpreter.h"
#include "console/posix/files.h"
#include "console/posix/folders.h"
#include "console/test_support/scratch_folder.h"
#include "console/testing/test_platform.h"

namespace con::testing {

// For as long as it lives, `platform`'s files are real ones in a fresh
// scratch folder; at the end the platform has its disk in memory again.
class RealFolder {
 public:
  explicit RealFolder(TestPlatform& platform,
                      PosixFileSystem::NewFiles new_files = PosixFileSystem::NewFiles::unnamed_where_possible);
  ~RealFolder();
  RealFolder(const RealFolder&) = delete;
  RealFolder& operator=(const RealFolder&) = delete;

  const std::filesystem::path& path() const { return scratch_.path(); }
  const ScratchFolder& scratch() const { return scratch_; }
  PosixFileSystem& files() { return files_; }
  // The platform's commands from now on run through the real interpreter in
  // this folder, with `environment` (/bin/sh unless `shell` names another).
  PosixCommandInterpreter& run_commands(Environment environment = Environment(),
                                        const std::filesystem::path& shell = "/bin/sh");

 private:
  TestPlatform& platform_;
  ScratchFolder scratch_;
  PosixFileSystem files_;
  PosixFolderCalls folders_;
  std::unique_ptr<PosixCommandInterpreter> interpreter_;
};

}  // namespace con::testing
