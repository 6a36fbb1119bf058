#include "console/screen.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace con {
namespace {

// ---- Number text -----------------------------------------------------------------

struct NumberCase {
  double value;
  const char* text;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.value << " as '" << c.text << "'"; }

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, ShowsSignDigitsAndTrailingBlank) { EXPECT_EQ(number_text(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Values, NumberTextTest,
    ::testing::Values(
        // Whole numbers, the 16-bit range and the 7-digit limit.
        NumberCase{0, " 0 "}, NumberCase{-0.0, " 0 "}, NumberCase{100, " 100 "}, NumberCase{-12, "-12 "},
        NumberCase{-5, "-5 "}, NumberCase{32767, " 32767 "}, NumberCase{-32768, "-32768 "},
        NumberCase{9999999, " 9999999 "}, NumberCase{-9999999, "-9999999 "}, NumberCase{10000000, " 1E+7 "},
        NumberCase{12345678, " 1.234568E+7 "}, NumberCase{1e20, " 1E+20 "},
        // Point form: no 0 before the point, 7 significant digits, trailing zeros dropped.
        NumberCase{0.3, " .3 "}, NumberCase{static_cast<double>(0.3f), " .3 "}, NumberCase{-12.5, "-12.5 "},
        NumberCase{1.0 / 3, " .3333333 "}, NumberCase{static_cast<double>(1.0f / 3), " .3333333 "},
        NumberCase{2.0 / 3, " .6666667 "}, NumberCase{123.456789, " 123.4568 "}, NumberCase{0.0000001, " .0000001 "},
        NumberCase{1234567.5, " 1234568 "}, NumberCase{9999999.5, " 1E+7 "}, NumberCase{0.99999999, " 1 "},
        // Exponent form once more than 7 digits follow the point.
        NumberCase{0.00000001, " 1E-8 "}, NumberCase{-0.00000001, "-1E-8 "}, NumberCase{0.00000012, " 1.2E-7 "},
        NumberCase{0.00001234, " 1.234E-5 "}));

TEST(NumberText, NotFiniteGivesEmptyText) {
  EXPECT_EQ(number_text(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(number_text(-std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(number_text(std::nan("")), "");
}

// ---- Screen model ----------------------------------------------------------------

TEST(ScreenModel, ScrollMovesWindowUpAndKeepsRow25) {
  ScreenModel model;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      model.at(row, column) = Cell{static_cast<std::uint8_t>('A' + row - 1), 0x1E};
    }
  }
  model.scroll_window(0x42);
  EXPECT_EQ(model.scroll_count(), 1u);
  EXPECT_EQ(model.row_text(1), std::string(80, 'B'));
  EXPECT_EQ(model.row_text(23), std::string(80, 'X'));
  EXPECT_EQ(model.row_text(24), std::string(80, ' '));
  EXPECT_EQ(model.at(24, 80).attr, 0x42);
  EXPECT_EQ(model.row_text(25), std::string(80, 'Y'));
  EXPECT_EQ(model.at(25, 1).attr, 0x1E);
}

TEST(ScreenModel, FillReachesEveryCellAndLeavesBorder) {
  ScreenModel model;
  model.border_colour = 9;
  model.fill(Cell{'x', 0x17});
  for (int row = 1; row <= screen_rows; ++row) {
    EXPECT_EQ(model.row_text(row), std::string(80, 'x'));
    EXPECT_EQ(model.at(row, 1).attr, 0x17);
    EXPECT_EQ(model.at(row, 80).attr, 0x17);
  }
  EXPECT_EQ(model.border_colour, 9);
  EXPECT_EQ(model.scroll_count(), 0u);
}

}  // namespace
}  // namespace con
