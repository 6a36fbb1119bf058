// runbat --demo's folders: where the installed demo and the player's copy
// are, and a copy that is made once and never has the player's files replaced.
#include "runbat/demo_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "console/test_support/scratch_folder.h"

namespace runbat {
namespace {

namespace fs = std::filesystem;
using con::testing::ScratchFolder;

// The runner's file name is dropped, the relative path is appended and the ".." is folded by text
// alone: "/usr/games" plus "../share" becomes "/usr/share", so none of these folders has to exist.
TEST(DemoFolder, TheInstalledDemoLiesWhereTheInstallPutItFromTheRunnersFolder) {
  EXPECT_EQ(installed_demo("/usr/games/runbat", "../share/games/episodes/demo"), "/usr/share/games/episodes/demo");
  EXPECT_EQ(installed_demo("/home/a/.local/bin/runbat", "../share/episodes/demo"),
            "/home/a/.local/share/episodes/demo");
}

TEST(DemoFolder, ThePlayersCopyGoesUnderTheDataHomeOrTheHomeFolder) {
  struct Case {
    const char* xdg_data_home;
    const char* home;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {nullptr, "/home/a", "/home/a/.local/share/episodes/demo"},
      {"/data", "/home/a", "/data/episodes/demo"},
      {"", "/home/a", "/home/a/.local/share/episodes/demo"},      // empty: ignored
      {"data", "/home/a", "/home/a/.local/share/episodes/demo"},  // relative: ignored
      {nullptr, nullptr, std::nullopt},
      {nullptr, "", std::nullopt},
      {nullptr, "home", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(player_demo_folder(c.xdg_data_home, c.home), c.folder)
        << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << ", " << (c.home ? c.home : "(unset)");
  }
}

// A scratch tree with a read-only demo folder and a player folder that does not exist yet. root
// has to stay the first member, because demo and player are initialised from its path.
struct Installed {
  ScratchFolder root;
  fs::path demo = root.path() / "demo";
  fs::path player = root.path() / "home" / ".local" / "share" / "episodes" / "demo";

  Installed() {
    fs::create_directories(demo);
    put("ADVENT.BAT", "echo one\r\n");
    put("QUIT.BAT", "echo quit\r\n");
  }
  // The destructor's body runs before root is destroyed, so the folder is writable again by the
  // time the tree goes.
  ~Installed() { fs::permissions(demo, fs::perms::owner_all, fs::perm_options::add); }  // so it can be removed
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

  void put(const std::string& name, const std::string& bytes) const {
    // The previous call left the folder without owner write, and a name cannot be added to it in
    // that state.
    fs::permissions(demo, fs::perms::owner_all, fs::perm_options::add);
    root.put_file("demo/" + name, bytes);
    // The file is made read-only too; otherwise the test for a writable copy would pass without
    // the permissions step it is meant to check.
    fs::permissions(demo / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(demo, fs::perms::owner_write, fs::perm_options::remove);  // read-only, as installed
  }
  std::optional<std::string> played(const std::string& name) const {
    return root.file(fs::relative(player / name, root.path()));
  }
};

TEST(DemoFolder, TheFirstTimeMakesTheFolderWithAWritableCopyOfEachFile) {
  Installed i;
  EXPECT_EQ(bring_demo_up_to_date(i.demo, i.player), "");
  EXPECT_EQ(i.played("ADVENT.BAT"), "echo one\r\n");
  EXPECT_EQ(i.played("QUIT.BAT"), "echo quit\r\n");
  EXPECT_NE(fs::status(i.player / "ADVENT.BAT").permissions() & fs::perms::owner_write, fs::perms::none);
}

// After the first copy both sides change. ADVENT.BAT differs in both places and the player's text
// must stay, SAVE.DAT exists only with the player, QUIT.BAT is gone from the player's folder and
// NEW.BAT is new in the installed one. The second call therefore meets a name to keep, a name to
// restore and a name to add.
TEST(DemoFolder, LaterTheNewerInstalledDemoOnlyAddsWhatThePlayerHasNot) {
  Installed i;
  ASSERT_EQ(bring_demo_up_to_date(i.demo, i.player), "");
  std::ofstream(i.player / "ADVENT.BAT", std::ios::binary) << "the player's own\r\n";
  std::ofstream(i.player / "SAVE.DAT", std::ios::binary) << "saved\r\n";
  fs::remove(i.player / "QUIT.BAT");
  i.put("ADVENT.BAT", "echo two\r\n");
  i.put("NEW.BAT", "echo new\r\n");

  EXPECT_EQ(bring_demo_up_to_date(i.demo, i.player), "");
  EXPECT_EQ(i.played("ADVENT.BAT"), "the player's own\r\n");
  EXPECT_EQ(i.played("SAVE.DAT"), "saved\r\n");
  EXPECT_EQ(i.played("QUIT.BAT"), "echo quit\r\n");  // removed by the player: a fresh copy
  EXPECT_EQ(i.played("NEW.BAT"), "echo new\r\n");
}

TEST(DemoFolder, WhatCannotBeDoneIsSaidAndNothingIsPlayed) {
  Installed i;
  // This call returns before it creates the player's folder, which leaves the name "home" free for
  // the next step.
  EXPECT_NE(bring_demo_up_to_date(i.root.path() / "missing", i.player).find("not installed"), std::string::npos);
  // With a regular file as an ancestor of the player's folder, create_directories has to fail.
  i.root.put_file("home", "a file where the folder must go");
  EXPECT_NE(bring_demo_up_to_date(i.demo, i.player).find("cannot make"), std::string::npos);
}

}  // namespace
}  // namespace runbat
