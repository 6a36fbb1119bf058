// COPY's names, DIR's switches and the lines of its listing.

#include "runbat/file_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runbat {
namespace {

struct CopyCase {
  std::vector<std::string> words;
  std::optional<CopyNames> parsed;
};

TEST(CopyNames, SourcesJoinedByPlusAndTheDestination) {
  const std::vector<CopyCase> cases = {
      {{"A.TXT", "B.TXT"}, CopyNames{{"A.TXT"}, "B.TXT"}},
      {{"A.TXT"}, CopyNames{{"A.TXT"}, ""}},
      {{"A.TXT+B.TXT", "C.TXT"}, CopyNames{{"A.TXT", "B.TXT"}, "C.TXT"}},
      {{"+A.TXT++B.TXT+", "C.TXT"}, CopyNames{{"A.TXT", "B.TXT"}, "C.TXT"}},
      {{"/Y", "*.SAV", "/B", "SAVES"}, CopyNames{{"*.SAV"}, "SAVES"}},
      {{"A", "B", "C"}, CopyNames{{"A"}, "B"}},
      {{"+"}, CopyNames{{}, ""}},
      {{}, std::nullopt},
      {{"/V"}, std::nullopt},
  };
  for (const CopyCase& c : cases) EXPECT_EQ(parse_copy(c.words), c.parsed) << ::testing::PrintToString(c.words);
}

TEST(DirSwitches, BareAndTheFirstPattern) {
  EXPECT_EQ(parse_dir({}), (DirSwitches{false, ""}));
  EXPECT_EQ(parse_dir({"/b"}), (DirSwitches{true, ""}));
  EXPECT_EQ(parse_dir({"*.BAT", "/W", "SAVES", "/B"}), (DirSwitches{true, "*.BAT"}));
}

struct DirLineCase {
  std::string name;
  bool is_folder;
  std::uintmax_t size;
  bool dated;
  std::string line;
};

TEST(DirLine, ColumnsAsDosListedThem) {
  std::tm afternoon{};
  afternoon.tm_year = 126;  // 2026
  afternoon.tm_mon = 11;
  afternoon.tm_mday = 5;
  afternoon.tm_hour = 13;
  afternoon.tm_min = 7;
  const std::vector<DirLineCase> cases = {
      {"ADVENT.BAT", false, 1234, true, "ADVENT   BAT        1,234 12-05-26   1:07p"},
      {"SAVES", true, 0, true, "SAVES        <DIR>        12-05-26   1:07p"},
      {"A.B", false, 0, false, "A        B              0 "},
      // Too long for the columns: the name as it is.
      {"LONGFILENAME.TEXT", false, 1234567, false, "LONGFILENAME.TEXT    1,234,567 "},
      {".PROFILE", false, 5, false, ".PROFILE                5 "},
  };
  for (const DirLineCase& c : cases) {
    EXPECT_EQ(dir_line(c.name, c.is_folder, c.size, c.dated ? &afternoon : nullptr), c.line) << c.name;
  }
  std::tm midnight = afternoon;
  midnight.tm_hour = 0;
  EXPECT_EQ(dir_line("X", false, 1, &midnight), "X                       1 12-05-26  12:07a");
}

TEST(DirLine, TotalsRightAligned) {
  EXPECT_EQ(dir_total_line(3, 1234567), "        3 file(s)      1,234,567 bytes");
  EXPECT_EQ(dir_free_line(1000), "                                 1,000 bytes free");
}

}  // namespace
}  // namespace runbat
