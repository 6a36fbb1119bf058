#include "console/console.h"

#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "console/testing/test_platform.h"

namespace con {
namespace {

class ScreenOps : public ::testing::Test {
 protected:
  testing::TestPlatform platform;
  Console console{platform, DisplayMode::full_screen(25)};

  // Every row holds its own letter, so scrolls show in the text.
  void fill_rows_with_letters() {
    for (int row = 1; row <= screen_rows; ++row) {
      console.move_cursor(row, 1);
      console.print_text(std::string(row == 24 || row == 25 ? 79 : 80, static_cast<char>('a' + row - 1)));
    }
  }
  std::string row(int r) const { return console.screen().row_text(r); }
  std::uint64_t scrolls() const { return console.screen().scroll_count(); }
};

std::string blanks(size_t n) { return std::string(n, ' '); }

// ---- Writing and wrapping ----------------------------------------------------------

struct WrapCase {
  int row, column;
  size_t length;
  Cursor after;
  std::uint64_t scrolls;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.length << " at " << c.row << "," << c.column; }

class Wrapping : public ScreenOps, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(Wrapping, TextRunsOnAndScrollsOnlyWhenMoreComes) {
  const WrapCase& c = GetParam();
  console.move_cursor(c.row, c.column);
  console.print_text(std::string(c.length, '#'));
  EXPECT_EQ(console.cursor(), c.after);
  EXPECT_EQ(scrolls(), c.scrolls);
}

INSTANTIATE_TEST_SUITE_P(Cases, Wrapping,
                         ::testing::Values(WrapCase{10, 1, 80, Cursor{11, 1}, 0},  // row 10 full: on to the next row
                                           WrapCase{23, 1, 80, Cursor{24, 1},
                                                    0},  // into the bottom row without a scroll
                                           WrapCase{24, 1, 80, Cursor{24, 0}, 0},   // ends in column 80: wrap pending
                                           WrapCase{25, 1, 80, Cursor{25, 0}, 0},   // likewise on row 25
                                           WrapCase{24, 1, 81, Cursor{24, 2}, 1},   // the 81st scrolls at once
                                           WrapCase{25, 1, 85, Cursor{24, 6}, 1},   // from row 25 on into row 24
                                           WrapCase{22, 1, 330, Cursor{24, 11}, 2}  // long text over several scrolls
                                           ));

TEST_F(ScreenOps, WrapPendingOnRow24ScrollsOnceForTheNextCharacter) {
  fill_rows_with_letters();
  console.move_cursor(24, 1);
  console.print_text(std::string(80, 'Z'));
  EXPECT_EQ(scrolls(), 0u);
  EXPECT_EQ(row(1), std::string(80, 'a'));
  console.print_text("q");
  EXPECT_EQ(scrolls(), 1u);
  EXPECT_EQ(row(1), std::string(80, 'b'));
  EXPECT_EQ(row(23), std::string(80, 'Z'));
  EXPECT_EQ(row(24), std::string("q").append(79, ' '));
  EXPECT_EQ(row(25), std::string(79, 'y') + " ");
  EXPECT_EQ(console.cursor(), (Cursor{24, 2}));
}

TEST_F(ScreenOps, EightyCharactersOnRow25StayThereAndTheNextGoesToRow24) {
  fill_rows_with_letters();
  console.move_cursor(25, 1);
  console.print_text(std::string(80, 'Z'));
  EXPECT_EQ(scrolls(), 0u);
  console.print_text("q");
  EXPECT_EQ(scrolls(), 1u);
  EXPECT_EQ(row(23), std::string(79, 'x') + " ");
  EXPECT_EQ(row(24), std::string("q").append(79, ' '));
  EXPECT_EQ(row(25), std::string(80, 'Z'));
}

TEST_F(ScreenOps, CharactersAreShownAsGlyphsNotControls) {
  console.move_cursor(3, 1);
  console.print_text(std::string("a\r\n\t\x07z\0", 7));
  EXPECT_EQ(row(3).substr(0, 8), std::string("a\r\n\t\x07z\0 ", 8));
  EXPECT_EQ(console.cursor(), (Cursor{3, 8}));
}

TEST_F(ScreenOps, WritesAndScrolledInRowsTakeTheCurrentAttribute) {
  console.set_colour(14, 1);
  console.move_cursor(24, 80);
  console.print_text("x");
  console.print_text("y");
  EXPECT_EQ(console.screen().at(23, 80), (Cell{'x', 0x1E}));
  EXPECT_EQ(console.screen().at(24, 1), (Cell{'y', 0x1E}));
  EXPECT_EQ(console.screen().at(24, 2), (Cell{' ', 0x1E}));
  EXPECT_EQ(console.screen().at(25, 2), (Cell{' ', default_attribute}));
}

// ---- end_line ------------------------------------------------------------------------

struct EndLineCase {
  int row, column;
  bool pending;  // print to column 80 of the row first
  Cursor after;
  std::uint64_t scrolls;
};
void PrintTo(const EndLineCase& c, std::ostream* os) {
  *os << c.row << "," << c.column << (c.pending ? " pending" : "");
}

class EndLine : public ScreenOps, public ::testing::WithParamInterface<EndLineCase> {};

TEST_P(EndLine, GoesToTheNextRowOrScrolls) {
  const EndLineCase& c = GetParam();
  console.move_cursor(c.row, c.column);
  if (c.pending) console.print_text(std::string(static_cast<size_t>(81 - c.column), '#'));
  console.end_line();
  EXPECT_EQ(console.cursor(), c.after);
  EXPECT_EQ(scrolls(), c.scrolls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndLine,
    ::testing::Values(EndLineCase{1, 1, false, Cursor{2, 1}, 0}, EndLineCase{10, 40, false, Cursor{11, 1}, 0},
                      EndLineCase{23, 80, false, Cursor{24, 1}, 0}, EndLineCase{24, 5, false, Cursor{24, 1}, 1},
                      EndLineCase{25, 5, false, Cursor{24, 1}, 1}, EndLineCase{24, 1, true, Cursor{24, 1}, 2},
                      EndLineCase{25, 1, true, Cursor{24, 1}, 2}));

TEST_F(ScreenOps, EndLineAfterAFullBottomRowLeavesAnEmptyRowAndErasesNothing) {
  console.move_cursor(24, 1);
  console.print_text(std::string(80, 'Z'));
  console.end_line();
  EXPECT_EQ(row(22), std::string(80, 'Z'));
  EXPECT_EQ(row(23), blanks(80));
  EXPECT_EQ(row(24), blanks(80));
  console.move_cursor(5, 1);
  console.print_text("kept");
  console.move_cursor(5, 2);
  console.end_line();
  EXPECT_EQ(row(5).substr(0, 4), "kept");
}

TEST_F(ScreenOps, EndLineOnRow25ScrollsTheWindowOnly) {
  fill_rows_with_letters();
  console.move_cursor(25, 10);
  console.end_line();
  EXPECT_EQ(row(1), std::string(80, 'b'));
  EXPECT_EQ(row(24), blanks(80));
  EXPECT_EQ(row(25), std::string(79, 'y') + " ");
}

// ---- print_text and print_number -----------------------------------------------------

TEST_F(ScreenOps, TextThatDoesNotFitStartsOnTheNextRow) {
  console.move_cursor(10, 71);
  console.print_text("abcdefghijklmno");
  EXPECT_EQ(row(10), blanks(80));
  EXPECT_EQ(row(11).substr(0, 16), "abcdefghijklmno ");
  EXPECT_EQ(console.cursor(), (Cursor{11, 16}));
}

TEST_F(ScreenOps, TextThatExactlyFitsStaysOnItsRow) {
  console.move_cursor(10, 66);
  console.print_text("abcdefghijklmno");
  EXPECT_EQ(row(10).substr(65), "abcdefghijklmno");
  EXPECT_EQ(console.cursor(), (Cursor{11, 1}));
}

TEST_F(ScreenOps, TextLongerThanARowIsWrittenInPlace) {
  console.move_cursor(3, 5);
  const std::string text = std::string(80, 'a') + "b";
  console.print_text(text);
  EXPECT_EQ(row(3), blanks(4) + std::string(76, 'a'));
  EXPECT_EQ(row(4).substr(0, 6), "aaaab ");
  console.move_cursor(7, 1);
  console.print_text(text);
  EXPECT_EQ(row(7), std::string(80, 'a'));
  EXPECT_EQ(row(8).substr(0, 2), "b ");
}

TEST_F(ScreenOps, EmptyTextDoesNothing) {
  console.move_cursor(5, 79);
  console.print_text("");
  EXPECT_EQ(console.cursor(), (Cursor{5, 79}));
  console.move_cursor(24, 1);
  console.print_text(std::string(80, 'x'));
  console.print_text("");
  EXPECT_EQ(console.cursor(), (Cursor{24, 0}));
  EXPECT_EQ(scrolls(), 0u);
}

TEST_F(ScreenOps, AfterWrapPendingARowOfTextFitsWithoutAnExtraLine) {
  console.move_cursor(24, 1);
  console.print_text(std::string(80, 'x'));
  console.print_text(std::string(80, 'y'));
  EXPECT_EQ(scrolls(), 1u);
  EXPECT_EQ(row(23), std::string(80, 'x'));
  EXPECT_EQ(row(24), std::string(80, 'y'));
  EXPECT_EQ(console.cursor(), (Cursor{24, 0}));
}

TEST_F(ScreenOps, NumbersUseTheFittingRuleWithSignAndTrailingBlank) {
  console.move_cursor(4, 1);
  console.print_number(0);
  console.print_number(-5);
  console.print_number(-0.0);
  EXPECT_EQ(row(4).substr(0, 10), " 0 -5  0  ");
  console.move_cursor(6, 78);
  console.print_number(12);
  EXPECT_EQ(row(6), blanks(80));
  EXPECT_EQ(row(7).substr(0, 5), " 12  ");
  console.move_cursor(8, 77);
  console.print_number(12);
  EXPECT_EQ(row(8).substr(76), " 12 ");
}

TEST_F(ScreenOps, NumberThatCannotBeShownIsOverflowAtTheCallersPlace) {
  const int line = __LINE__ + 2;
  try {
    console.print_number(std::numeric_limits<double>::infinity());
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number, error::overflow);
    EXPECT_EQ(e.place.line, line);
  }
}

// ---- Print zones -------------------------------------------------------------------------

struct ZoneCase {
  int from;
  Cursor to;
};
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << "column " << c.from; }

class PrintZone : public ScreenOps, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(PrintZone, MovesToTheNextZoneOrEndsTheLine) {
  console.move_cursor(5, 1);
  console.print_text(std::string(80, '#'));
  console.move_cursor(5, GetParam().from);
  console.next_print_zone();
  EXPECT_EQ(console.cursor(), GetParam().to);
  const int end = GetParam().to.row == 5 ? GetParam().to.column : GetParam().from;
  EXPECT_EQ(row(5), std::string(static_cast<size_t>(GetParam().from - 1), '#') +
                        blanks(static_cast<size_t>(end - GetParam().from)) +
                        std::string(static_cast<size_t>(81 - end), '#'));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintZone,
                         ::testing::Values(ZoneCase{1, Cursor{5, 15}}, ZoneCase{14, Cursor{5, 15}},
                                           ZoneCase{15, Cursor{5, 29}}, ZoneCase{30, Cursor{5, 43}},
                                           ZoneCase{56, Cursor{5, 57}}, ZoneCase{57, Cursor{6, 1}},
                                           ZoneCase{70, Cursor{6, 1}}, ZoneCase{80, Cursor{6, 1}}));

// ---- clear_screen, move_cursor, set_colour ---------------------------------------------

TEST_F(ScreenOps, ClearScreenTakesTheBackgroundEverywhere) {
  fill_rows_with_letters();
  console.set_colour(std::nullopt, 1, 9);
  console.clear_screen();
  for (int r = 1; r <= screen_rows; ++r) {
    for (int c = 1; c <= screen_columns; ++c) ASSERT_EQ(console.screen().at(r, c), (Cell{' ', 0x17}));
  }
  EXPECT_EQ(console.cursor(), (Cursor{1, 1}));
  EXPECT_EQ(console.screen().border_colour, 9);
}

TEST_F(ScreenOps, MoveCursorChecksRowThenColumn) {
  console.move_cursor(25, 1);
  EXPECT_EQ(console.cursor(), (Cursor{25, 1}));
  console.move_cursor(std::nullopt, 80);
  EXPECT_EQ(console.cursor(), (Cursor{25, 80}));
  console.move_cursor(3, std::nullopt);
  EXPECT_EQ(console.cursor(), (Cursor{3, 80}));
  const std::pair<int, int> bad[] = {{26, 1}, {0, 5}, {5, 81}, {5, 0}, {-1, 1}, {0, 81}};
  for (const auto& [r, c] : bad) {
    try {
      console.move_cursor(r, c);
      ADD_FAILURE() << r << "," << c << " accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, error::illegal_function_call);
      EXPECT_GT(e.place.line, 0);
    }
    EXPECT_EQ(console.cursor(), (Cursor{3, 80}));
  }
}

TEST_F(ScreenOps, MoveCursorEndsWrapPending) {
  console.move_cursor(24, 1);
  console.print_text(std::string(80, 'x'));
  console.move_cursor(10, 5);
  console.print_text("y");
  EXPECT_EQ(scrolls(), 0u);
  EXPECT_EQ(console.screen().at(10, 5).ch, 'y');
}

struct ColourCase {
  std::optional<int> foreground, background, border;
  std::uint8_t attribute;  // starting from 0x17 (light grey on blue)
  int border_after;        // starting from 0
  bool fails;
};
void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << c.foreground.value_or(-99) << "," << c.background.value_or(-99) << "," << c.border.value_or(-99);
}

class SetColour : public ScreenOps, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(SetColour, AppliesInOrderUntilAValueIsOutOfRange) {
  const ColourCase& c = GetParam();
  console.set_colour(7, 1);
  bool failed = false;
  try {
    console.set_colour(c.foreground, c.background, c.border);
  } catch (const FatalError& e) {
    failed = true;
    EXPECT_EQ(e.number, error::illegal_function_call);
  }
  EXPECT_EQ(failed, c.fails);
  EXPECT_EQ(console.current_attribute(), c.attribute);
  EXPECT_EQ(console.screen().border_colour, c.border_after);
}

constexpr auto none = std::nullopt;
INSTANTIATE_TEST_SUITE_P(
    Cases, SetColour,
    ::testing::Values(ColourCase{2, 8, 9, 0x02, 9, false},         // the episodes' start
                      ColourCase{17, none, none, 0x91, 0, false},  // blinking blue
                      ColourCase{31, none, none, 0x9F, 0, false}, ColourCase{none, 8, none, 0x07, 0, false},
                      ColourCase{none, 15, none, 0x77, 0, false}, ColourCase{none, none, 15, 0x17, 15, false},
                      ColourCase{32, none, none, 0x17, 0, true}, ColourCase{-1, none, none, 0x17, 0, true},
                      ColourCase{3, 16, none, 0x13, 0, true},  // foreground stays applied
                      ColourCase{3, 2, 16, 0x23, 0, true}, ColourCase{none, -1, 4, 0x17, 0, true}));

TEST_F(ScreenOps, ColourChangesOnlyLaterWrites) {
  console.print_text("a");
  console.set_colour(12, 3);
  console.print_text("b");
  EXPECT_EQ(console.screen().at(1, 1), (Cell{'a', 0x07}));
  EXPECT_EQ(console.screen().at(1, 2), (Cell{'b', 0x3C}));
}

// ---- Start, end and the fatal report ---------------------------------------------------

TEST(ConsoleStart, CursorStartsByDisplayMode) {
  testing::TestPlatform platform;
  EXPECT_EQ(Console(platform, DisplayMode::full_screen(24)).cursor(), (Cursor{1, 1}));
  const Console inline_console(platform, DisplayMode::inline_lines());
  EXPECT_EQ(inline_console.cursor(), (Cursor{24, 1}));
  EXPECT_EQ(inline_console.current_attribute(), default_attribute);
}

TEST_F(ScreenOps, EndProgramEndsTheEpisodeWithStatus0AndShowsTheScreen) {
  bool after_end = false;
  const int status = run_episode(console, [&](Console& c) {
    c.print_text("bye");
    c.end_program();
    after_end = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(after_end);
  EXPECT_EQ(platform.keys().shown.row_text(1).substr(0, 3), "bye");
  EXPECT_EQ(platform.keys().shown_cursor, (Cursor{1, 4}));
}

TEST_F(ScreenOps, FatalReportStartsAFreshRowInGreyWithThePlace) {
  const int status = run_episode(console, [](Console& c) {
    c.set_colour(14, 1);
    c.move_cursor(10, 30);
    c.print_text("half");
    throw FatalError{error::overflow, Place{1234}};
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(row(10).substr(29, 4), "half");
  const std::string report = "Error 6 at pgm-ctr: 1234";
  EXPECT_EQ(row(11), report + blanks(80 - report.size()));
  EXPECT_EQ(console.screen().at(11, 1).attr, default_attribute);
  EXPECT_EQ(console.cursor(), (Cursor{11, static_cast<int>(report.size()) + 1}));
  EXPECT_EQ(platform.keys().shown.row_text(11), row(11));
  EXPECT_EQ(platform.keys().shown_cursor, console.cursor());
}

TEST_F(ScreenOps, FatalReportWithoutPlaceAndFromAPendingWrap) {
  const int status = run_episode(console, [](Console& c) {
    c.move_cursor(24, 1);
    c.print_text(std::string(80, 'x'));
    throw FatalError{error::illegal_function_call, Place{}};
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(row(22), std::string(80, 'x'));
  EXPECT_EQ(row(23), blanks(80));
  EXPECT_EQ(row(24), "Error 5" + blanks(73));
}

TEST_F(ScreenOps, ReportNamesTheLineOfTheFailingCall) {
  int line = 0;
  run_episode(console, [&](Console& c) {
    line = __LINE__ + 1;
    c.move_cursor(26, 1);
  });
  EXPECT_EQ(row(2), "Error 5 at pgm-ctr: " + std::to_string(line) + blanks(80 - 20 - std::to_string(line).size()));
}

TEST_F(ScreenOps, EndedInputGivesStatus1WithTheScreenShown) {
  const int status = run_episode(console, [](Console& c) {
    c.print_text("asked");
    throw InputEnded{};
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(platform.keys().shown.row_text(1).substr(0, 5), "asked");
  EXPECT_EQ(row(2), blanks(80));
}

TEST_F(ScreenOps, EpisodeThatReturnsEndsLikeEndProgram) {
  EXPECT_EQ(run_episode(console, [](Console& c) { c.print_text("x"); }), 0);
  EXPECT_EQ(platform.keys().shown.row_text(1)[0], 'x');
}

}  // namespace
}  // namespace con
