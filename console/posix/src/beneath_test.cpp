// Names opened below a folder: links that stay inside are followed (by the
// system's resolution; the walk follows none), and nothing outside is ever
// reached, by a link, "..", or an absolute name.
#include "beneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "console/test_support/scratch_folder.h"

namespace con {
namespace {

namespace fs = std::filesystem;

TEST(OpenBeneath, ReachesOnlyWhatLiesInsideTheFolder) {
  testing::ScratchFolder outside;
  outside.put_file("V.TXT", "outside");
  testing::ScratchFolder scratch;
  const fs::path& c = scratch.path();
  fs::create_directory(c / "SUB");
  scratch.put_file("SUB/IN.TXT", "in");
  fs::create_directory_symlink("SUB", c / "INLINK");
  fs::create_symlink("../SUB/IN.TXT", c / "SUB/UPIN.TXT");
  fs::create_directory_symlink(outside.path(), c / "LINK");
  fs::create_directory_symlink("../" + outside.path().filename().string(), c / "UP");
  fs::create_symlink(outside.path() / "V.TXT", c / "FLINK.TXT");
  struct Case {
    const char* path;
    bool by_system;  // reached through openat2's resolution
    bool by_walk;    // reached by the walk that follows no link
  };
  const Case cases[] = {
      {"SUB/IN.TXT", true, true},     {"", true, true},
      {"INLINK/IN.TXT", true, false}, {"SUB/UPIN.TXT", true, false},
      {"LINK/V.TXT", false, false},   {"UP/V.TXT", false, false},
      {"FLINK.TXT", false, false},    {"../x", false, false},
      {"SUB/../../x", false, false},  {outside.path().c_str(), false, false},
  };
  const int root = ::open(c.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  for (const Case& k : cases) {
    for (const bool walk : {false, true}) {
      const Descriptor fd(walk ? open_beneath_by_walk(root, k.path, O_RDONLY) : open_beneath(root, k.path, O_RDONLY));
      EXPECT_EQ(fd.valid(), walk ? k.by_walk : k.by_system) << k.path << (walk ? " by walk" : "");
    }
  }
  ::close(root);
  EXPECT_EQ(outside.file("V.TXT"), "outside");
}

}  // namespace
}  // namespace con
