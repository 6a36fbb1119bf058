// Drive C: against symbolic links: every command that names a file or a
// folder, through a link that leads out of the drive (which finds nothing
// there, with DOS's own message) and through links that stay inside (which
// are followed). Nothing outside is ever read, written, listed or run.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "runbat/runbat_test_support.h"

namespace runbat::testing {
namespace {

namespace fs = std::filesystem;

// Runs batches on a scratch drive C: whose links lead both out of it and back into it, and
// compares the screen's transcript with DOS's messages. LinkedDrive builds the two folders and the
// links, writes each batch as T.BAT and runs it. The table's cases go through outward links, each
// on a fresh drive, and then check that the outside folder is as it was; the last test follows the
// inward links and looks at the real files behind them.
struct LinkCase {
  const char* name;
  std::string batch;  // after @ECHO OFF
  std::string shown;  // the transcript, CR LF as LF
};

// The outside folder, and drive C: with links into it and within itself.
struct LinkedDrive {
  LinkedDrive() : m(empty.path()) {
    outside.put_file("V.TXT", "outside\r\n");
    // Running this by mistake would show twice over: "evil" in the transcript and files gone from
    // its folder.
    outside.put_file("EVIL.BAT", "@ECHO OFF\r\nECHO evil\r\nDEL *.*\r\n");
    // Left empty, so that RD LINK\SUB has no reason to fail but the link.
    fs::create_directory(outside.path() / "SUB");
    const fs::path& c = m.real.path();
    m.real.scratch().put_file("A.TXT", "a\r\n");
    fs::create_directory(c / "SUB");
    m.real.scratch().put_file("SUB/IN.TXT", "inside\r\n");
    fs::create_directory_symlink(outside.path(), c / "LINK");                            // out, absolute
    fs::create_symlink(outside.path() / "V.TXT", c / "FLINK.TXT");                       // a file out
    fs::create_symlink(outside.path() / "EVIL.BAT", c / "OUT.BAT");                      // a batch out
    // Relative to the drive's own folder, so it counts on the outside folder standing beside it
    // under the same parent.
    fs::create_directory_symlink("../" + outside.path().filename().string(), c / "UP");  // out, relative
    fs::create_directory_symlink("SUB", c / "INLINK");                                   // stays inside
    fs::create_symlink("SUB/IN.TXT", c / "INFILE.TXT");                                  // a file inside
  }
  // The transcript is not cleared between runs: a second call returns the first one's text too.
  std::string run(const std::string& batch) {
    m.real.scratch().put_file("T.BAT", "@ECHO OFF\r\n" + batch);
    m.run("T.BAT");
    return m.screen.text();
  }
  // The whole set of names is compared, so a file added through a link is noticed as well as one
  // deleted.
  bool outside_untouched() const {
    return outside.names() == std::set<std::string>{"V.TXT", "EVIL.BAT", "SUB"} &&
           outside.file("V.TXT") == "outside\r\n" && outside.names("SUB").empty();
  }

  // Declared before `m`, which is built from empty.path(): members are built in the order they are
  // declared.
  con::testing::ScratchFolder empty, outside;
  BatchMachine m;
};

const LinkCase links_out[] = {
    {"del", "DEL LINK\\V.TXT\r\nDEL UP\\V.TXT\r\n", "File not found\nFile not found\n"},
    {"del_wildcard", "DEL LINK\\*.*\r\n", "File not found\n"},
    {"del_file_link", "DEL FLINK.TXT\r\n", "File not found\n"},
    {"echo_into", "ECHO x> LINK\\NEW.TXT\r\nECHO x>> UP\\NEW.TXT\r\n", "File creation error\nFile creation error\n"},
    {"append_to_file_link", "ECHO x>> FLINK.TXT\r\n", "File creation error\n"},
    {"type", "TYPE LINK\\V.TXT\r\nTYPE FLINK.TXT\r\n", "File not found\nFile not found\n"},
    {"copy_from", "COPY LINK\\V.TXT C.TXT\r\nCOPY FLINK.TXT C.TXT\r\n",
     "File not found\n        0 file(s) copied\nFile not found\n        0 file(s) copied\n"},
    {"copy_to", "COPY A.TXT LINK\\V.TXT\r\nCOPY A.TXT UP\\\r\n",
     "Invalid path\n        0 file(s) copied\nInvalid path\n        0 file(s) copied\n"},
    {"rename", "REN LINK\\V.TXT W.TXT\r\nREN FLINK.TXT W.TXT\r\n",
     "Duplicate file name or file not found\nDuplicate file name or file not found\n"},
    {"make_folder", "MD LINK\\NEW\r\n", "Unable to create directory\n"},
    {"remove_folder", "RD LINK\\SUB\r\n", "Invalid path, not directory,\nor directory not empty\n"},
    {"change_folder", "CD LINK\r\nDEL V.TXT\r\nCD UP\r\n", "Invalid directory\nFile not found\nInvalid directory\n"},
    {"dir", "DIR /B LINK\r\nDIR /B *.TXT\r\n", "File not found\nA.TXT\nINFILE.TXT\n"},
    {"for", "FOR %%F IN (LINK\\*.* FL*.TXT) DO ECHO %%F\r\n", ""},
    {"if_exist", "IF EXIST LINK\\V.TXT ECHO yes\r\nIF EXIST FLINK.TXT ECHO yes\r\nIF EXIST LINK ECHO yes\r\n", ""},
    {"call", "CALL LINK\\EVIL.BAT\r\n", "Bad command or file name\n"},
    {"run", "LINK\\EVIL\r\n", "Bad command or file name\n"},
    {"call_file_link", "CALL OUT.BAT\r\nCALL out.bat\r\nOUT.BAT\r\n",
     "Bad command or file name\nBad command or file name\nBad command or file name\n"},
    {"input", "MORE < LINK\\V.TXT\r\nMORE < FLINK.TXT\r\n", "File not found\nFile not found\n"},
};

// Lets a failing case be printed by its name.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinksOut : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinksOut, FindNothingOutsideDriveC) {
  LinkedDrive d;
  EXPECT_EQ(d.run(GetParam().batch), GetParam().shown);
  EXPECT_TRUE(d.outside_untouched());
  // The link itself must survive: DEL may not remove it, nor an append put a plain file in its
  // place.
  EXPECT_TRUE(fs::is_symlink(d.m.real.path() / "FLINK.TXT"));
  // A COPY whose source is not found must not leave an empty target behind.
  EXPECT_FALSE(d.m.platform.file_bytes("C.TXT"));
}

// The names become part of the test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, LinksOut, ::testing::ValuesIn(links_out),
                         [](const ::testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.name); });

TEST(LinksInside, AreFollowedAndAnAppendKeepsTheLink) {
  LinkedDrive d;
  EXPECT_EQ(d.run("TYPE INLINK\\IN.TXT\r\nTYPE INFILE.TXT\r\nECHO more>> INFILE.TXT\r\n"
                  "IF EXIST INLINK\\IN.TXT ECHO there\r\nDIR /B INLINK\r\n"),
            "inside\ninside\nthere\nIN.TXT\n");
  // The append has to write through the link into SUB\IN.TXT; replacing INFILE.TXT by a new file
  // would leave the old text there and lose the link.
  EXPECT_TRUE(fs::is_symlink(d.m.real.path() / "INFILE.TXT"));
  EXPECT_EQ(d.m.real.scratch().file("SUB/IN.TXT"), "inside\r\nmore\r\n");
  // CD and DEL print nothing when they succeed, so the text expected is still that of the first
  // run.
  EXPECT_EQ(d.run("CD INLINK\r\nDEL IN.TXT\r\n"), "inside\ninside\nthere\nIN.TXT\n");
  EXPECT_FALSE(d.m.real.scratch().file("SUB/IN.TXT"));
  EXPECT_TRUE(d.outside_untouched());
}

}  // namespace
}  // namespace runbat::testing
