// Commands on files where DOS refused or left out: a read-only file DEL
// keeps, a COPY whose target is among its sources, and a line of NULs.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "runbat/runbat_test_support.h"

namespace runbat::testing {
namespace {

struct Drive {
  Drive() : m(empty.path()) {}
  std::string run(const std::string& batch) {
    m.real.scratch().put_file("T.BAT", "@ECHO OFF\r\n" + batch);
    m.run("T.BAT");
    return m.screen.text();
  }
  con::testing::ScratchFolder empty;
  BatchMachine m;
};

// Read-only by its mode bits, for whoever runs it (root too): "Access
// denied", by name and through a wildcard, and the file stays.
TEST(DeleteReadOnly, IsAccessDeniedAndKept) {
  Drive d;
  d.m.real.scratch().put_file("RO.TXT", "kept");
  d.m.real.scratch().put_file("RW.TXT", "gone");
  ::chmod((d.m.real.path() / "RO.TXT").c_str(), 0444);
  EXPECT_EQ(d.run("DEL RO.TXT\r\nDEL R?.TXT\r\n"), "Access denied\nAccess denied\n");
  EXPECT_EQ(d.m.real.scratch().file("RO.TXT"), "kept");
  EXPECT_FALSE(d.m.real.scratch().file("RW.TXT"));
}

struct CopyCase {
  const char* line;
  const char* shown;
  const char* target;
  const char* bytes;  // the target's after the second run
};

// The target among the sources of a join is left out (its content lost)
// when it is not the first; the first, it has the others appended, as A+B
// does. Each runs twice, so a target copied into itself would show.
TEST(CopyOntoASource, LeavesTheTargetOutOrAppendsToIt) {
  const CopyCase cases[] = {
      {"COPY *.TXT X.TXT\r\n", "Content of destination lost before copy\n        1 file(s) copied\n", "X.TXT",
       "ab\x1a"},
      {"COPY A.TXT+X.TXT X.TXT\r\n", "Content of destination lost before copy\n        1 file(s) copied\n", "X.TXT",
       "a\x1a"},
      {"COPY *.TXT A.TXT\r\n", "        1 file(s) copied\n", "A.TXT", "abxbx\x1a"},
  };
  for (const CopyCase& c : cases) {
    Drive d;
    d.m.real.scratch().put_file("A.TXT", "a");
    d.m.real.scratch().put_file("B.TXT", "b");
    d.m.real.scratch().put_file("X.TXT", "x");
    d.run(c.line);
    d.m.screen.transcript.clear();
    EXPECT_EQ(d.run(c.line), c.shown) << c.line;
    EXPECT_EQ(d.m.real.scratch().file(c.target), c.bytes) << c.line;
  }
}

// A folder's path from the root is at most 64 characters, as in DOS.
TEST(MakeFolder, GoesNoDeeperThanDosPaths) {
  Drive d;
  const std::string deep(63, 'D');  // with its "\\", 64 characters
  EXPECT_EQ(d.run("MD " + deep + "E\r\nMD " + deep + "\r\nMD " + deep + "\\E\r\n"),
            "Unable to create directory\nUnable to create directory\n");
  EXPECT_TRUE(std::filesystem::is_directory(d.m.real.path() / deep));
}

TEST(NulLine, IsABlankLine) {
  Drive d;
  EXPECT_EQ(d.run(std::string("\0\r\n \0 \r\nECHO after\r\n", 20)), "after\n");
}

}  // namespace
}  // namespace runbat::testing
