// The Console's refusals to write, met on real folders: a read-only file as
// root and as another user, a folder without write access, a full disk.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/fatal.h"
#include "console/test_support/child_process.h"
#include "console/test_support/real_folder.h"

namespace con {
namespace {

using testing::fatal_number_in_child;
using testing::RealFolder;
using testing::TestPlatform;
using Names = std::set<std::string>;

TEST(ConsoleOnRealFiles, ReadOnlyFileIsRefusedAndKept) {
  // Once as whoever runs the tests (root in CI), once as an unprivileged user.
  for (bool unprivileged : {false, true}) {
    TestPlatform platform;
    RealFolder real(platform);
    std::filesystem::permissions(real.path(), std::filesystem::perms::all);
    real.scratch().put_file("TEMP.BAT", "old");
    ::chmod((real.path() / "TEMP.BAT").c_str(), 0444);
    const int number = fatal_number_in_child(
        [&] {
          Console console(platform, DisplayMode::inline_lines());
          console.open_output_file(1, "temp.bat");
        },
        {unprivileged, std::nullopt});
    EXPECT_EQ(number, error::path_file_access) << unprivileged;
    EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "old");
    EXPECT_EQ(real.scratch().names(), Names{"TEMP.BAT"});
  }
}

TEST(ConsoleOnRealFiles, FolderWithoutWriteAccessRefusesTheNewFile) {
  TestPlatform platform;
  RealFolder real(platform);
  std::filesystem::permissions(real.path(), std::filesystem::perms::all);
  real.scratch().put_file("IN.TXT", "1");
  ::chmod(real.path().c_str(), 0555);
  const int number = fatal_number_in_child(
      [&] {
        Console console(platform, DisplayMode::inline_lines());
        console.open_output_file(1, "new.txt");
      },
      {true, std::nullopt});
  ::chmod(real.path().c_str(), 0755);
  EXPECT_EQ(number, error::path_file_access);
  EXPECT_FALSE(platform.file_bytes("NEW.TXT").has_value());
}

TEST(ConsoleOnRealFiles, FullDiskIsErrorSixtyOneAndLeavesTheOldFile) {
  TestPlatform platform;
  RealFolder real(platform);
  real.scratch().put_file("TEMP.BAT", "old");
  const int number = fatal_number_in_child(
      [&] {
        Console console(platform, DisplayMode::inline_lines());
        console.open_output_file(1, "temp.bat");
        console.write_file_text(1, "@echo off");  // 9 bytes fit
        console.end_file_line(1);                 // the 11th does not
        console.close_all_files();
      },
      {false, 10});
  EXPECT_EQ(number, error::disk_full);
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "old");
  EXPECT_EQ(real.scratch().names(), Names{"TEMP.BAT"});
}

// With no descriptor free the new hand-off cannot be written, but the old one
// can still go: it never passes for this run's. A read-only one stays.
TEST(ConsoleOnRealFiles, AHandOffWithoutAFreeDescriptorLeavesNoEarlierOne) {
  TestPlatform platform;
  RealFolder real(platform);
  real.scratch().put_file("TEMP.BAT", "set ORUN=WINS \r\n");
  real.scratch().put_file("TEMP.SET", "set DIEH= 4\r\n");
  real.scratch().put_file("KEPT.BAT", "old");
  ::chmod((real.path() / "KEPT.BAT").c_str(), 0444);
  // UndefinedBehaviorSanitizer checks the object of a virtual call through a
  // pipe the first time it meets its type, which the child cannot open: the
  // type is met here first (a missing file stays missing).
  FileSystem& files = real.files();
  files.empty_existing("NONE.BAT");
  const int outcomes = testing::result_in_child(
      [&] {
        int failed = 0;
        for (const char* name : {"TEMP.BAT", "TEMP.SET", "KEPT.BAT"}) {
          const CommandResult result = echo_to_file(files, name, "set ORUN=F1 \r\n");
          if (result.echo == EchoOutcome::not_created && result.message == "File creation error") ++failed;
        }
        return failed;
      },
      {false, std::nullopt, true});
  EXPECT_EQ(outcomes, 3);
  EXPECT_EQ(real.scratch().names(), Names{"KEPT.BAT"});
  EXPECT_EQ(platform.file_bytes("KEPT.BAT"), "old");
}

}  // namespace
}  // namespace con
