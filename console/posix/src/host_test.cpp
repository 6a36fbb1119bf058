// The runner's host lookups on POSIX: PATH's folders, program files, DOS
// paths, the local time and the interrupt.
#include "console/posix/host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "console/test_support/scratch_folder.h"

namespace con {
namespace {

// Only ':' splits, and the order of the folders is kept, since it is the order of the search. The
// last row shows that ';' and '\' are ordinary characters here.
TEST(PosixHost, SearchFoldersAreThePartsBetweenColonsEmptyOnesLeftOut) {
  PosixHost host("runbat");
  const struct {
    std::string value;
    std::vector<std::string> folders;
  } cases[] = {
      {"", {}},
      {"/bin", {"/bin"}},
      {"/usr/games:/bin", {"/usr/games", "/bin"}},
      {"::/bin::/usr/bin:", {"/bin", "/usr/bin"}},
      {"C:\\BIN;D:\\", {"C", "\\BIN;D", "\\"}},  // a DOS PATH means nothing here
  };
  for (const auto& c : cases) EXPECT_EQ(host.search_folders(c.value), c.folders) << c.value;
}

// SUB is the telling case: a folder normally has execute bits as well, so the access check alone
// would take it for a program.
TEST(PosixHost, AProgramFileIsAnExecutableFileNotAFolderNorAPlainFile) {
  testing::ScratchFolder folder;
  folder.put_file("RUNS", "#!/bin/sh\n");
  folder.put_file("PLAIN", "text");
  // Mode 0700 makes RUNS executable; PLAIN keeps the mode it was made with.
  std::filesystem::permissions(folder.path() / "RUNS", std::filesystem::perms::owner_all);
  std::filesystem::create_directory(folder.path() / "SUB");
  PosixHost host("runbat");
  const std::string where = folder.path().string();
  EXPECT_EQ(host.program_file(where, "RUNS"), (folder.path() / "RUNS").string());
  EXPECT_FALSE(host.program_file(where, "PLAIN"));
  EXPECT_FALSE(host.program_file(where, "SUB"));
  EXPECT_FALSE(host.program_file(where, "MISSING"));
  EXPECT_TRUE(std::filesystem::path(host.own_location()).is_absolute());
}

TEST(PosixHost, APathBecomesADosPathOnlyInsideTheCurrentFolder) {
  PosixHost host("runbat");
  EXPECT_EQ(host.dos_path("ADVENT.BAT"), "ADVENT.BAT");
  EXPECT_EQ(host.dos_path("NOWHERE/ADVENT.BAT"), "NOWHERE\\ADVENT.BAT");  // not found later, not outside
  // The path is tidied before it is judged: NOWHERE/.. cancels out, and the ".." that remains
  // leads outside.
  EXPECT_FALSE(host.dos_path("NOWHERE/../../ADVENT.BAT"));
  // An absolute path is accepted too and loses the part up to the current folder.
  EXPECT_EQ(host.dos_path((std::filesystem::current_path() / "ADVENT.BAT").string()), "ADVENT.BAT");
  EXPECT_FALSE(host.dos_path("../ADVENT.BAT"));
  EXPECT_FALSE(host.dos_path((std::filesystem::current_path().parent_path() / "ADVENT.BAT").string()));
}

TEST(PosixHost, OnlySigintIsTheInterruptAndTheLocalTimeIsTheCalendarsOwn) {
  PosixHost host("runbat");
  EXPECT_TRUE(host.ended_by_interrupt(ProgramEnd::signalled_by(SIGINT)));
  EXPECT_FALSE(host.ended_by_interrupt(ProgramEnd::signalled_by(SIGTERM)));
  // An exit status that happens to equal SIGINT's number is no interrupt; the kind of ending must
  // match as well.
  EXPECT_FALSE(host.ended_by_interrupt(ProgramEnd::exited_with(SIGINT)));
  const std::optional<std::tm> now = host.local_time(host.seconds_now());
  ASSERT_TRUE(now);
  // tm_year counts from 1900, so a clock set before 2026 fails here.
  EXPECT_GE(now->tm_year, 126);  // 2026 on
  const std::optional<std::tm> day = host.local_time(std::int64_t{86400} * 365);
  ASSERT_TRUE(day);
  EXPECT_EQ(day->tm_year, 71);  // a year after the epoch, in any zone
}

}  // namespace
}  // namespace con
