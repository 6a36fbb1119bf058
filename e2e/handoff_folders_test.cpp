// The repair's hand-off in folders that refuse a new file or the rename, run
// as the user nobody (through setpriv) on the real binary: a failed repair
// always leaves the empty line, never an earlier run's success.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const fs::path setpriv = "/usr/bin/setpriv";

// Whether every folder above `path` lets other users through, so that nobody
// can reach it: a checkout under root's home (mode 700) does not.
bool everyone_reaches(const fs::path& path) {
  for (fs::path folder = fs::absolute(path).parent_path();; folder = folder.parent_path()) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    if (folder == folder.root_path()) return true;
  }
}

TEST(HandoffFolders, AFailedRepairOverwritesAnEarlierSuccessWhereTheFolderRefusesNewFiles) {
  if (::geteuid() != 0 || !fs::exists(setpriv)) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  using P = fs::perms;
  const P everyone_writes =
      P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read | P::others_write;
  const std::pair<const char*, P> folders[] = {
      {"read-only folder",
       P::owner_read | P::owner_exec | P::group_read | P::group_exec | P::others_read | P::others_exec},
      {"sticky folder, root's TEMP.BAT", P::all | P::sticky_bit},
  };
  // The build folder may lie where nobody cannot reach, so the program runs
  // from a copy in a scratch folder, which lies in the temporary folder.
  ScratchFolder programs;
  const fs::path commrepair = programs.path() / "commrepair";
  fs::copy_file(episode_binary("commrepair"), commrepair);
  fs::permissions(programs.path(), P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec);
  if (!everyone_reaches(commrepair))
    GTEST_SKIP() << "the temporary folder " << programs.path() << " is closed to nobody";
  for (const auto& [what, folder_mode] : folders) {
    ScratchFolder folder;
    std::ofstream(folder.path() / "TEMP.BAT", std::ios::binary) << "set COMMUNICATOR=A \r\n";
    fs::permissions(folder.path() / "TEMP.BAT", everyone_writes);
    fs::permissions(folder.path(), folder_mode);

    SessionOptions options;
    options.folder = folder.path();
    // The faster clock starts below setpriv: a clock shared with root's
    // setpriv would be one the unprivileged program may not open.
    options.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "/usr/bin/env"};
    for (const std::string& setting : faster_clock_environment(10)) options.arguments.push_back(setting);
    options.arguments.push_back(commrepair.string());
    PtySession session(setpriv, options);
    ASSERT_TRUE(session.wait_for_text("There sure are lots of parts here...", 20s)) << what;
    ASSERT_TRUE(session.wait_for([&] { return session.row_text(21).rfind('?', 0) == 0; }, 20s))
        << what << "\n"
        << session.screen_text();
    session.type("58\r");
    EXPECT_EQ(session.wait_for_exit(30s), 0) << what;
    fs::permissions(folder.path(), P::owner_all);

    EXPECT_EQ(folder.file("TEMP.BAT"), "\r\n") << what;
    EXPECT_EQ(session.screen_text().find("File creation error"), std::string::npos) << what;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1) << what;
  }
}

// With five descriptors (`ulimit -n 5`) no new hand-off can be written, but
// an earlier one is still removed: none is left as if it were this run's. A
// TEMP.BAT read-only by its mode bits stays, with its error. (The repair hands
// off through the same echo as the duel, after 11 s of powering up.)
TEST(HandoffFolders, WithoutAFreeDescriptorNoEarlierHandOffStays) {
  // The sanitizers need descriptors of their own, which this case leaves none of.
  if (std::getenv("UBSAN_OPTIONS")) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    const char* keys;
    const char* shown;
  };
  const Case cases[] = {
      {"shootout", {}, "47\r", "File creation error"},
      {"countdown", {"10"}, "", "Error 53"},
  };
  for (const Case& c : cases) {
    for (bool read_only : {false, true}) {
      ScratchFolder folder;
      folder.put_file("TEMP.BAT", "set ORUN=WINS \r\n");
      folder.put_file("TEMP.SET", " 4 \r\n");
      if (read_only) fs::permissions(folder.path() / "TEMP.BAT", fs::perms::owner_read);
      SessionOptions options;
      options.folder = folder.path();
      options.arguments = c.arguments;
      options.environment = {{"DIEH", "5"}, {"DIEM", "30"}, {"EPISODES_SOUND", "none"}};
      options.open_files_limit = 5;
      PtySession s(episode_binary(c.program), options);
      if (*c.keys) {
        ASSERT_TRUE(s.wait_for_text(" E) End Turn")) << c.program << s.output();
        s.type(c.keys);
      }
      ASSERT_TRUE(s.wait_for_text(c.shown)) << c.program << "\n" << s.screen_text();
      s.type("\r\r\r");
      s.wait_for_exit();
      const bool clock = c.program == std::string("countdown");
      // The clock ends at its first read-back, before its own hand-off.
      EXPECT_EQ(folder.file("TEMP.SET").has_value(), !clock) << c.program << read_only;
      const bool kept = read_only || clock;
      EXPECT_EQ(folder.file("TEMP.BAT").has_value(), kept) << c.program << read_only;
    }
  }
}

}  // namespace
}  // namespace e2e
