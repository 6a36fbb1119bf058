// The file calls on real folders: replacement whole where the folder allows
// it, writing in place where it refuses the new file or the rename, and no
// new file left behind by any way out.
#include "console/posix/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "console/fatal.h"
#include "console/test_support/child_process.h"
#include "console/test_support/scratch_folder.h"
#include "console/testing/test_platform.h"

namespace con {

// The parameter shows as its name in the tests' names.
void PrintTo(PosixFileSystem::NewFiles mode, std::ostream* os) {
  *os << (mode == PosixFileSystem::NewFiles::named ? "named" : "unnamed");
}

namespace {

namespace fs = std::filesystem;
using NewFiles = PosixFileSystem::NewFiles;
using Names = std::set<std::string>;

// Also the suffix of each test's name below, where gtest takes only letters, digits and
// underscores.
std::string mode_name(NewFiles mode) { return mode == NewFiles::named ? "named" : "unnamed"; }

// ---- Folders that refuse the new file or the rename ------------------------------------

struct FolderCase {
  const char* what;
  fs::perms folder_mode;
  std::optional<fs::perms> file_mode;  // TEMP.BAT, holding "old" and owned by root; none when missing
  int error;
  std::optional<std::string> left;  // TEMP.BAT afterwards
};

// Holds no state: the parameter alone tells a test which way new files are made, so both ways must
// give the same results.
class FolderModes : public ::testing::TestWithParam<NewFiles> {};

// Root sets up the folder and file, then a child process running as another user writes "new" over
// TEMP.BAT, since root itself would pass the mode bits. The error, the text and the folder's names
// are checked for each case, so a refused write must keep the old text and a fallback must not
// leave its new file.
TEST_P(FolderModes, AsAnotherUserTheFileIsReplacedOrWrittenInPlaceOrRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's file";
  using P = fs::perms;
  // Mode 0555: the other user can reach files inside but can neither add a name nor rename one.
  const P read_only_folder =
      P::owner_read | P::owner_exec | P::group_read | P::group_exec | P::others_read | P::others_exec;
  // Mode 01777: anyone may add a file, but only the owner of the file or folder, or root, may
  // rename over it or remove it. A new file can thus be made here and still fail to replace root's
  // TEMP.BAT.
  const P sticky_folder = P::all | P::sticky_bit;
  const P everyone_writes =
      P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read | P::others_write;
  const P others_read = P::owner_read | P::owner_write | P::group_read | P::others_read;
  const P nobody_writes = P::owner_read | P::group_read | P::others_read;
  // In the first row 0555 stops a new file, but 0666 lets the old one be opened for writing, so
  // the result is 0 and "new". In the fourth, 0444 closes that way too and "old" stays.
  const FolderCase cases[] = {
      {"read-only folder, writable file", read_only_folder, everyone_writes, 0, "new"},
      {"sticky folder, another user's writable file", sticky_folder, everyone_writes, 0, "new"},
      {"sticky folder, no file", sticky_folder, std::nullopt, 0, "new"},
      {"read-only folder, read-only file", read_only_folder, nobody_writes, error::path_file_access, "old"},
      {"sticky folder, another user's file not writable for us", sticky_folder, others_read, error::path_file_access,
       "old"},
      {"read-only folder, no file", read_only_folder, std::nullopt, error::path_file_access, std::nullopt},
  };
  for (const FolderCase& c : cases) {
    testing::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    if (c.file_mode) {
      scratch.put_file("TEMP.BAT", "old");
      fs::permissions(folder / "TEMP.BAT", *c.file_mode);
    }
    fs::permissions(folder, c.folder_mode);
    const int error = testing::result_in_child(
        [&] {
          PosixFileSystem files(folder, GetParam());
          return testing::write_whole_file(files, "TEMP.BAT", "new");
        },
        {true, std::nullopt});
    fs::permissions(folder, P::owner_all);
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(scratch.file("TEMP.BAT"), c.left) << c.what;
    EXPECT_EQ(scratch.names(), c.left ? Names{"TEMP.BAT"} : Names{}) << c.what;
  }
}

// Writing in place is the only way left in a folder that takes no new names, and it must not
// follow a link to a file elsewhere or write into a FIFO that someone else put under the expected
// name.
TEST_P(FolderModes, APlantedLinkOrFifoInAReadOnlyFolderIsRefusedUntouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  testing::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "room";
  fs::create_directory(folder);
  scratch.put_file("elsewhere", "theirs");
  // Open to everyone, so the target's own mode cannot be what refuses the write.
  fs::permissions(scratch.path() / "elsewhere", fs::perms::all);
  fs::create_symlink("../elsewhere", folder / "TEMP.BAT");
  ASSERT_EQ(::mkfifo((folder / "TEMP.SET").c_str(), 0666), 0);
  // Mode 0505: the other user can look names up but not add or replace them.
  fs::permissions(folder,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  for (const char* name : {"TEMP.BAT", "TEMP.SET"}) {
    const int error = testing::result_in_child(
        [&] {
          PosixFileSystem files(folder, GetParam());
          return testing::write_whole_file(files, name, "new");
        },
        {true, std::nullopt});
    EXPECT_EQ(error, error::path_file_access) << name;
  }
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(scratch.file("elsewhere"), "theirs");
  EXPECT_EQ(scratch.names("room"), (Names{"TEMP.BAT", "TEMP.SET"}));
}

// ---- Nothing left behind ----------------------------------------------------------------

TEST_P(FolderModes, CommitReplacesTheOldFileAndDroppingLeavesIt) {
  testing::ScratchFolder scratch;
  PosixFileSystem files(scratch.path(), GetParam());
  scratch.put_file("TEMP.BAT", "old");
  {
    int error = 0;
    // The output's life ends with this block and without a commit, which must discard its 7 bytes.
    const auto dropped = files.open_output("TEMP.BAT", error);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->write("dropped"), 7u);
  }
  EXPECT_EQ(scratch.file("TEMP.BAT"), "old");
  EXPECT_EQ(testing::write_whole_file(files, "TEMP.BAT", "new"), 0);
  EXPECT_EQ(testing::write_whole_file(files, "NEW.TXT", "fresh"), 0);
  EXPECT_EQ(scratch.file("TEMP.BAT"), "new");
  EXPECT_EQ(scratch.file("NEW.TXT"), "fresh");
  EXPECT_EQ(scratch.names(), (Names{"NEW.TXT", "TEMP.BAT"}));
}

// The child is ended by SIGTERM with half a file written. The parent must then find the old text
// and no second name, whichever way the new file was made.
TEST_P(FolderModes, AnEndingSignalLeavesNoNewFileBehind) {
  testing::ScratchFolder scratch;
  scratch.put_file("TEMP.BAT", "old");
  const int result = testing::result_in_child(
      [&] {
        // What the terminal's handler of an ending signal does.
        struct sigaction action {};
        action.sa_handler = [](int sig) {
          remove_unfinished_files();
          // SIGTERM is held back while its own handler runs, so the raise takes effect when the
          // handler returns, and the default action then ends the process. With the handler still
          // set, it would run again instead.
          std::signal(sig, SIG_DFL);
          std::raise(sig);
        };
        sigaction(SIGTERM, &action, nullptr);
        PosixFileSystem files(scratch.path(), GetParam());
        int error = 0;
        const auto file = files.open_output("TEMP.BAT", error);
        // 1 means the setup failed and 2, below, that the signal did not end the child; both
        // differ from the expected -1.
        if (!file || file->write("half") != 4) return 1;
        std::raise(SIGTERM);
        return 2;
      },
      {});
  EXPECT_EQ(result, -1);  // ended by the signal
  EXPECT_EQ(scratch.file("TEMP.BAT"), "old");
  EXPECT_EQ(scratch.names(), Names{"TEMP.BAT"}) << mode_name(GetParam());
}

// Runs each FolderModes test twice, with names ending in /unnamed and /named.
INSTANTIATE_TEST_SUITE_P(NewFiles, FolderModes, ::testing::Values(NewFiles::unnamed_where_possible, NewFiles::named),
                         [](const ::testing::TestParamInfo<NewFiles>& p) { return mode_name(p.param); });

// Uses the constructor's default mode. The new file must not show in the folder while it is
// written, must take TEMP.BAT's name at commit, and must vanish with the process when that is
// killed before a commit.
TEST(UnnamedNewFile, IsInNoFolderUntilPutInPlaceSoEvenAKillLeavesNothing) {
  testing::ScratchFolder scratch;
  scratch.put_file("TEMP.BAT", "old");
  PosixFileSystem files(scratch.path());
  int error = 0;
  auto file = files.open_output("TEMP.BAT", error);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->write("new"), 3u);
  EXPECT_EQ(scratch.names(), Names{"TEMP.BAT"});
  EXPECT_EQ(file->commit(), 0);
  EXPECT_EQ(scratch.file("TEMP.BAT"), "new");

  const int result = testing::result_in_child(
      [&] {
        auto killed = files.open_output("TEMP.BAT", error);
        if (!killed || killed->write("half") != 4) return 1;
        // SIGKILL cannot be caught, so no handler gets to remove anything.
        std::raise(SIGKILL);
        return 2;
      },
      {});
  EXPECT_EQ(result, -1);
  EXPECT_EQ(scratch.file("TEMP.BAT"), "new");
  EXPECT_EQ(scratch.names(), Names{"TEMP.BAT"});
}

// ---- Emptying a hand-off ---------------------------------------------------------------------

TEST(EmptyExisting, CutsAWritableFileAndLeavesEverythingElse) {
  testing::ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  scratch.put_file("TEMP.BAT", "set COMMUNICATOR=A \r\n");
  scratch.put_file("READONLY.BAT", "kept");
  // Mode 0400 must protect the file even when the test runs as root, whom the kernel would let
  // write.
  fs::permissions(folder / "READONLY.BAT", fs::perms::owner_read);
  scratch.put_file("elsewhere", "theirs");
  fs::create_symlink("elsewhere", folder / "LINK.BAT");
  PosixFileSystem files(folder);
  // No result is looked at here; the outcomes are read from the folder afterwards: one file cut,
  // two kept, one still missing.
  for (const char* name : {"TEMP.BAT", "READONLY.BAT", "LINK.BAT", "MISSING.BAT"}) files.empty_existing(name);
  EXPECT_EQ(scratch.file("TEMP.BAT"), "");
  EXPECT_EQ(scratch.file("READONLY.BAT"), "kept");
  EXPECT_EQ(scratch.file("elsewhere"), "theirs");
  EXPECT_EQ(scratch.names(), (Names{"TEMP.BAT", "READONLY.BAT", "LINK.BAT", "elsewhere"}));
}

// ---- Appending in place -----------------------------------------------------------------------

// `>>` adds to the file where it is: the same file (a hard link sees the new
// line), DOS's end-of-text byte written over, a link inside followed and
// kept; a missing file is made; a read-only file, a folder and a link that
// leads out of the folder are refused and left as they were.
TEST(OpenAppend, AddsInPlaceAndRefusesWhatMayNotBeWritten) {
  testing::ScratchFolder outside;
  outside.put_file("V.TXT", "outside");
  testing::ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  scratch.put_file("LOG.TXT", "one\r\n\x1a");
  fs::create_hard_link(folder / "LOG.TXT", folder / "SAME.TXT");
  fs::create_directory(folder / "SUB");
  scratch.put_file("SUB/IN.TXT", "in");
  fs::create_symlink("SUB/IN.TXT", folder / "INLINK.TXT");
  fs::create_symlink(outside.path() / "V.TXT", folder / "OUT.TXT");
  scratch.put_file("RO.TXT", "kept");
  fs::permissions(folder / "RO.TXT", fs::perms::owner_read);
  PosixFileSystem files(folder);
  const auto append = [&](const std::string& name, std::string_view bytes) {
    int error = 0;
    auto file = files.open_append(name, error);
    if (!file) return error;
    EXPECT_EQ(file->write(bytes), bytes.size()) << name;
    return file->commit();
  };
  EXPECT_EQ(append("LOG.TXT", "two\r\n"), 0);
  EXPECT_EQ(append("INLINK.TXT", "+"), 0);
  EXPECT_EQ(append("SUB/NEW.TXT", "new"), 0);
  EXPECT_EQ(append("OUT.TXT", "x"), error::path_file_access);
  EXPECT_EQ(append("RO.TXT", "x"), error::path_file_access);
  EXPECT_EQ(append("SUB", "x"), error::path_file_access);
  EXPECT_EQ(append("MISSING/NEW.TXT", "x"), error::path_not_found);
  // The 0x1a at offset 5 was overwritten by "two\r\n", which gives 10 bytes. Reading through the
  // hard link proves the file was not replaced: a rename over LOG.TXT would leave SAME.TXT with
  // the old text.
  EXPECT_EQ(scratch.file("SAME.TXT"), "one\r\ntwo\r\n");
  EXPECT_EQ(scratch.file("SUB/IN.TXT"), "in+");
  EXPECT_TRUE(fs::is_symlink(folder / "INLINK.TXT"));
  EXPECT_EQ(scratch.file("SUB/NEW.TXT"), "new");
  EXPECT_TRUE(fs::is_symlink(folder / "OUT.TXT"));
  EXPECT_EQ(outside.file("V.TXT"), "outside");
  EXPECT_EQ(scratch.file("RO.TXT"), "kept");
}

}  // namespace
}  // namespace con
