/*
 * Checks the choice of dialect at three levels: single lines from a table, whole files by name and
 * content, and the real batch files on disk. The table pairs cmd.exe constructs with DOS 6 lines
 * that contain the same words or signs as mere text, so both missed and false detections show. The
 * files on disk go through read_batch_file first, as dialect_of wants lines and not bytes. The
 * last test covers the separate UTF-8 check.
 */
#include "runbat/dialect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runbat/batch_file.h"

namespace runbat {
namespace {

struct LineCase {
  std::string line;
  bool cmd;
};

// GoogleTest finds this by the argument's namespace and prints the batch line for a failing case
// instead of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class DetectionLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(DetectionLines, AreCmdOnlyAtACommandsPlace) {
  EXPECT_EQ(uses_cmd_only_construct(GetParam().line), GetParam().cmd);
}

// The true rows come first, then the false ones. Several form pairs that mark a boundary: "goto
// :eof" against "goto :start", "exit /b 3" against "exit", and "set X=!Y!" against "set MSG=Wow!
// Great!", where the blank rules out a reference.
INSTANTIATE_TEST_SUITE_P(
    Table, DetectionLines,
    ::testing::Values(
        // cmd.exe's own constructs.
        LineCase{"set /p NAME=Your name? ", true}, LineCase{"SET /A N+=1", true}, LineCase{"setlocal", true},
        LineCase{"@SETLOCAL ENABLEDELAYEDEXPANSION", true}, LineCase{"endlocal", true}, LineCase{"call :sub one", true},
        LineCase{"goto :eof", true}, LineCase{"GOTO :EOF", true}, LineCase{"exit /b 3", true},
        LineCase{"if /i \"%A%\"==\"y\" goto yes", true}, LineCase{"if defined NAME echo set", true},
        LineCase{"if not defined NAME echo unset", true}, LineCase{"if %N% GEQ 10 goto big", true},
        LineCase{"if \"%1\"==\"\" (", true}, LineCase{"if exist A.TXT (echo a) else (echo b)", true},
        LineCase{"if errorlevel 1 (", true}, LineCase{") else (", true}, LineCase{"(", true},
        LineCase{"for /L %%i in (1,1,3) do echo %%i", true}, LineCase{"for %%f in (a b) do (", true},
        LineCase{"set X=!Y!", true}, LineCase{"if !X!==1 goto a", true}, LineCase{"cd /d %~dp0", true},
        LineCase{"set FIRST=%NAME:~0,1%", true}, LineCase{"set B=%A:x=y%", true},
        LineCase{"if 1==1 if defined X echo", true},
        // DOS 6 lines, and cmd.exe's words where they are only text.
        LineCase{"@echo off", false}, LineCase{"echo set /p in ECHO text & (", false},
        LineCase{"rem setlocal and goto :eof", false}, LineCase{":: if defined X (", false},
        LineCase{"if \"%1\"==\"\" goto end", false}, LineCase{"IF ERRORLEVEL 2 GOTO TWO", false},
        LineCase{"if not exist SAVE.DAT echo none", false}, LineCase{"goto :start", false},
        LineCase{"call NEXT.BAT %1", false}, LineCase{"for %%x in (a b) do echo %%x!", false},
        LineCase{"set MSG=Wow! Great!", false}, LineCase{"set P=100%", false}, LineCase{"copy %1 %2", false},
        LineCase{"exit", false}, LineCase{":sub", false}, LineCase{"echo.", false},
        LineCase{"if \"%A%\"==\"x\" echo !Y!", false}));

TEST(Dialect, ACmdFileIsCmdsWhateverItHolds) {
  EXPECT_EQ(dialect_of("GAME.CMD", {"@echo off"}), Dialect::cmd);
  // With no lines at all, the extension alone must decide, in lower case and behind a folder.
  EXPECT_EQ(dialect_of("sub\\game.cmd", {}), Dialect::cmd);
  EXPECT_EQ(dialect_of("GAME.BAT", {"@echo off", "echo hi"}), Dialect::dos6);
  // The deciding line is the third, behind a label, so the search has to go past lines that say
  // nothing.
  EXPECT_EQ(dialect_of("GAME.BAT", {"@echo off", ":menu", "set /p C=Choice? ", "goto menu"}), Dialect::cmd);
  // A name without a dot has no extension to compare, and an empty file falls to the default.
  EXPECT_EQ(dialect_of("GAME", {}), Dialect::dos6);
}

// The demo, the episodes' hand-offs and every DOS fixture stay DOS 6's.
TEST(Dialect, TheDemoAndTheDosFixturesAreDos6) {
  const std::filesystem::path here = std::filesystem::path(__FILE__).parent_path();
  std::vector<std::filesystem::path> dos{here / ".." / ".." / "demo" / "ADVENT.BAT",
                                         here / ".." / ".." / "demo" / "QUIT.BAT"};
  for (const auto& entry : std::filesystem::directory_iterator(here / "fixtures")) {
    // The extension is compared with its case, so just the upper-case .BAT fixtures are taken, and
    // QUEST.BAT is kept out of the DOS 6 list.
    if (entry.path().extension() == ".BAT" && entry.path().filename() != "QUEST.BAT") dos.push_back(entry.path());
  }
  for (const auto& path : dos) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A file that could not be opened would give no lines and so pass as DOS 6's; this stops the
    // test instead.
    ASSERT_FALSE(bytes.empty()) << path;
    EXPECT_EQ(dialect_of(path.filename().string(), read_batch_file(bytes).lines), Dialect::dos6) << path;
  }
  // In "DIEM=%10" the percent sign has no partner and no "~" behind it, so it is not a cmd.exe
  // reference.
  for (std::string_view hand_off :
       {"set ORUN=F1 \r\n", "set COMMUNICATOR=A \r\n", "@echo off\r\nset DIEH= 4\r\nset DIEM=%10"}) {
    EXPECT_EQ(dialect_of("TEMP.BAT", read_batch_file(hand_off).lines), Dialect::dos6) << hand_off;
  }
}

// The accepted strings hold a two-byte and a three-byte character. The refused ones are plain
// ASCII, a lead byte followed by another lead byte, a sequence cut off after its first byte, and
// c0, which is not taken as a lead byte.
TEST(Utf8, OnlyValidTextBeyondAsciiCounts) {
  EXPECT_TRUE(is_utf8_beyond_ascii("caf\xc3\xa9"));
  EXPECT_TRUE(is_utf8_beyond_ascii("\xe2\x95\x90 box"));
  EXPECT_FALSE(is_utf8_beyond_ascii("plain"));
  EXPECT_FALSE(is_utf8_beyond_ascii("\xcd\xcd code page 437"));
  EXPECT_FALSE(is_utf8_beyond_ascii("\xc3"));
  EXPECT_FALSE(is_utf8_beyond_ascii("\xc0\x80"));
}

}  // namespace
}  // namespace runbat
