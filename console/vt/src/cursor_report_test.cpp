#include "console/vt/cursor_report.h"

#include <gtest/gtest.h>

namespace con::vt {
namespace {

TEST(CursorReport, TheReportIsTakenOutAndTheKeysAroundItStayInOrder) {
  struct Case {
    std::string bytes;
    std::optional<Cursor> position;
    std::string left;
  };
  const Case cases[] = {
      {"\x1b[12;40R", Cursor{12, 40}, ""},
      {"ab\x1b[3;7Rcd", Cursor{3, 7}, "abcd"},
      {"\x1b[A\x1b[1;1R", Cursor{1, 1}, "\x1b[A"},        // an arrow key before it stays
      {"\x1b[1;5D\x1b[2;2R", Cursor{2, 2}, "\x1b[1;5D"},  // Ctrl-Left is no report
      {"\x1b[12;4", std::nullopt, "\x1b[12;4"},           // not complete yet
      {"\x1b[;4R", std::nullopt, "\x1b[;4R"},
      {"x", std::nullopt, "x"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes;
    EXPECT_EQ(take_cursor_report(bytes), c.position) << c.bytes;
    EXPECT_EQ(bytes, c.left) << c.bytes;
  }
}

TEST(CursorReport, AReportSplitAcrossReadsIsFoundOnceWhole) {
  std::string bytes = "k\x1b[24;";
  EXPECT_FALSE(take_cursor_report(bytes));
  bytes += "80Rz";
  EXPECT_EQ(take_cursor_report(bytes), (Cursor{24, 80}));
  EXPECT_EQ(bytes, "kz");
}

}  // namespace
}  // namespace con::vt
