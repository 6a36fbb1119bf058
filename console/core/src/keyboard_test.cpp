#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/test_platform.h"

namespace con {
namespace {

using namespace std::chrono_literals;

class Keyboard : public ::testing::Test {
 protected:
  testing::TestPlatform platform;
  Console console{platform, DisplayMode::full_screen(25)};
  testing::ScriptedTerminal& keys = platform.keys();
  testing::VirtualClock& clock = platform.virtual_clock();

  std::string row(int r) const { return console.screen().row_text(r); }
  static std::string blanks(size_t n) { return std::string(n, ' '); }
  void press(Key key, int times = 1) {
    for (int i = 0; i < times; ++i) keys.press(key);
  }
};

const Key backspace = Key::backspace();

// ---- read_line ----------------------------------------------------------------------

TEST_F(Keyboard, PromptsEchoesAndEndsTheLine) {
  console.move_cursor(3, 10);
  keys.type("  hello, world\r");
  EXPECT_EQ(console.read_line(), "hello");
  EXPECT_EQ(row(3), blanks(9) + "?   hello, world" + blanks(55));
  EXPECT_EQ(console.cursor(), (Cursor{4, 1}));
  EXPECT_EQ(keys.keys_left(), 0u);
}

TEST_F(Keyboard, PromptCharactersAreSeparateWritesThatWrap) {
  // "?" lands in column 80 of the bottom row; " " is then a write of its own,
  // so it scrolls and goes to column 1 instead of fitting the pair on a new row.
  console.move_cursor(24, 80);
  keys.type("x\r");
  EXPECT_EQ(console.read_line(), "x");
  EXPECT_EQ(console.screen().scroll_count(), 2u);
  EXPECT_EQ(row(22).substr(79), "?");
  EXPECT_EQ(row(23).substr(0, 3), " x ");
}

TEST_F(Keyboard, ShowsTheScreenBeforeEveryKeyIsRead) {
  std::vector<std::string> shown_rows;
  std::vector<Cursor> shown_cursors;
  keys.on_present = [&](const ScreenModel& model, Cursor cursor) {
    shown_rows.push_back(model.row_text(1).substr(0, 5));
    shown_cursors.push_back(cursor);
  };
  keys.type("ab\r");
  console.read_line();
  const std::vector<std::string> rows{"?    ", "? a  ", "? ab "};
  const std::vector<Cursor> cursors{Cursor{1, 3}, Cursor{1, 4}, Cursor{1, 5}};
  EXPECT_EQ(shown_rows, rows);
  EXPECT_EQ(shown_cursors, cursors);
}

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  std::string line;
  std::string shown;  // row 1 after the line was read
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEditing : public Keyboard, public ::testing::WithParamInterface<EditCase> {};

std::vector<Key> keys_of(std::string_view text) {
  std::vector<Key> result;
  for (char c : text) result.push_back(c == '\r' ? Key::enter() : Key::character(static_cast<std::uint8_t>(c)));
  return result;
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::vector<Key> bs{Key::backspace()};
const std::vector<Key> left{Key::left()};
const std::vector<Key> esc{Key::escape()};
// Characters whose codes are also the editing keys' (a typed note, left arrow
// or bullet glyph): they are typed like any other.
const std::vector<Key> glyphs{Key::character(13), Key::character(27), Key::character(8)};

TEST_P(LineEditing, EditsTheBufferAndTheScreenAlike) {
  for (const Key& k : GetParam().keys + keys_of("\r")) keys.press(k);
  EXPECT_EQ(console.read_line(), GetParam().line);
  EXPECT_EQ(row(1).substr(0, GetParam().shown.size()), GetParam().shown);
  EXPECT_EQ(row(1).substr(GetParam().shown.size()), blanks(80 - GetParam().shown.size()));
  EXPECT_EQ(console.cursor(), (Cursor{2, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    ::testing::Values(EditCase{"Plain", keys_of("Hi there"), "Hi there", "? Hi there"},
                      EditCase{"Backspace", keys_of("abc") + bs + keys_of("d"), "abd", "? abd"},
                      EditCase{"LeftArrow", keys_of("abc") + left + left, "a", "? a"},
                      EditCase{"BackspaceOnEmptyLine", bs + left + keys_of("x"), "x", "? x"},
                      EditCase{"EscapeErasesAll", keys_of("abc") + esc + keys_of("z"), "z", "? z"},
                      EditCase{"EscapeOnEmptyLine", esc + esc, "", "? "},
                      EditCase{"EraseMoreThanTyped", keys_of("ab") + bs + bs + bs + keys_of("c"), "c", "? c"},
                      EditCase{"QuotedItem", keys_of("\"a,b\""), "a,b", "? \"a,b\""},
                      EditCase{"TrailingBlanksKept", keys_of("ab  "), "ab  ", "? ab"},
                      EditCase{"EmptyLine", {}, "", "? "},
                      EditCase{"GlyphsWithKeyCodesAreCharacters", keys_of("a") + glyphs + keys_of("b"), "a\r\x1b\bb",
                               "? a\r\x1b\bb"},
                      EditCase{"GlyphsAreErasedLikeOthers", glyphs + bs + esc + keys_of("c"), "c", "? c"}));

TEST_F(Keyboard, KeysWithoutCodeAppendABlankGlyph) {
  keys.press(Key::character(0));
  keys.type("a\r");
  EXPECT_EQ(console.read_line(), std::string("\0a", 2));
  EXPECT_EQ(console.screen().at(1, 3).ch, 0);
  EXPECT_EQ(console.screen().at(1, 4).ch, 'a');
}

TEST_F(Keyboard, TheLineHoldsAtMost255Characters) {
  keys.type(std::string(254, 'x') + "yz");
  keys.press(Key::character(0));
  press(backspace);
  keys.type("w\r");
  const std::string line = console.read_line();
  EXPECT_EQ(line, std::string(254, 'x') + "w");
  // 2 + 255 characters from row 1: rows 1-3 full, 17 more on row 4.
  EXPECT_EQ(row(4), std::string(16, 'x') + "w" + blanks(63));
  EXPECT_EQ(console.cursor(), (Cursor{5, 1}));
}

TEST_F(Keyboard, KeysThatChangeNothingCostNoFrame) {
  // Past the limit, and erasing an empty line, nothing changes on the screen.
  press(backspace, 3);
  press(Key::escape());
  keys.type(std::string(255, 'x'));
  keys.type(std::string(100000, 'y'));
  press(Key::left());  // shown again: the last x goes
  keys.type(std::string(100000, 'z') + "\r");
  const int before = keys.presents;
  EXPECT_EQ(console.read_line(), std::string(254, 'x') + "z");
  // The prompt, then each of 255 x's, the erase and the z.
  EXPECT_EQ(keys.presents - before, 1 + 255 + 1 + 1);
}

TEST_F(Keyboard, BackspaceStepsBackOverARowEnd) {
  console.move_cursor(5, 1);
  keys.type(std::string(78, 'a') + "b");  // "b" goes to row 6, column 1
  press(backspace, 2);
  keys.type("Z\r");
  EXPECT_EQ(console.read_line(), std::string(77, 'a') + "Z");
  EXPECT_EQ(row(5), "? " + std::string(77, 'a') + "Z");
  EXPECT_EQ(row(6), blanks(80));
}

TEST_F(Keyboard, BackspaceFromAPendingWrapScrollsThenErasesOnRow23) {
  console.move_cursor(24, 1);
  keys.type(std::string(77, 'a') + "b");  // "b" in column 80: wrap pending
  press(backspace);
  keys.type("Q\r");
  std::vector<std::pair<Cursor, std::uint64_t>> shown;  // cursor and scrolls at each key read
  keys.on_present = [&](const ScreenModel& model, Cursor cursor) { shown.emplace_back(cursor, model.scroll_count()); };
  EXPECT_EQ(console.read_line(), std::string(77, 'a') + "Q");
  // The erase scrolled once and left the cursor on row 23, column 80, where
  // the retyped Q stood; the line end scrolled again.
  ASSERT_EQ(shown.size(), 81u);
  EXPECT_EQ(shown[78], std::make_pair(Cursor{24, 0}, std::uint64_t{0}));
  EXPECT_EQ(shown[79], std::make_pair(Cursor{23, 80}, std::uint64_t{1}));
  EXPECT_EQ(shown[80], std::make_pair(Cursor{24, 1}, std::uint64_t{1}));
  EXPECT_EQ(console.screen().scroll_count(), 2u);
  EXPECT_EQ(row(22), "? " + std::string(77, 'a') + "Q");
  EXPECT_EQ(console.cursor(), (Cursor{24, 1}));
}

TEST_F(Keyboard, ErasedCellsTakeTheCurrentAttribute) {
  console.set_colour(14, 4);
  keys.type("ab");
  press(backspace);
  keys.type("\r");
  console.read_line();
  EXPECT_EQ(console.screen().at(1, 4), (Cell{' ', 0x4E}));
}

TEST_F(Keyboard, EndedInputThrowsAfterUsingWhatWasQueued) {
  keys.type("12");
  EXPECT_THROW(console.read_number(), InputEnded);
  EXPECT_EQ(keys.keys_left(), 0u);
  EXPECT_EQ(keys.shown.row_text(1).substr(0, 4), "? 12");
  EXPECT_THROW(console.read_line(), InputEnded);
}

// ---- read_number -------------------------------------------------------------------------

struct TypedNumber {
  const char* typed;
  float value;
};
void PrintTo(const TypedNumber& c, std::ostream* os) { *os << "'" << c.typed << "'"; }

class ReadNumber : public Keyboard, public ::testing::WithParamInterface<TypedNumber> {};

TEST_P(ReadNumber, ReturnsTheNumberAtTheStartOfTheLine) {
  keys.type(std::string(GetParam().typed) + "\r");
  EXPECT_EQ(console.read_number(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadNumber,
                         ::testing::Values(TypedNumber{"12abc", 12}, TypedNumber{"abc", 0}, TypedNumber{"", 0},
                                           TypedNumber{"-3.5", -3.5f}, TypedNumber{"1e2", 100}, TypedNumber{"&H1F", 31},
                                           TypedNumber{"  7", 7},
                                           // The whole line counts, not its first item.
                                           TypedNumber{"\"5\"", 0}, TypedNumber{"4,7", 4}));

// ---- Waits ----------------------------------------------------------------------------------

struct WaitCase {
  float seconds;
  int64_t ticks;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.seconds << " s"; }

class Wait : public Keyboard, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(Wait, SleepsOnceToTheNthTickBoundary) {
  const Nanoseconds start = clock.now();
  console.wait_seconds(GetParam().seconds);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0].first, start);
  const Nanoseconds end = clock.now();
  EXPECT_EQ(clock.sleeps[0].second, end);
  EXPECT_EQ(tick_index(end) - tick_index(start), GetParam().ticks);
  EXPECT_EQ(end, tick_start(tick_index(end)));
  EXPECT_GT(end - start, Ticks(GetParam().ticks - 1));
  EXPECT_LE(end - start, Ticks(GetParam().ticks));
}

INSTANTIATE_TEST_SUITE_P(Seconds, Wait,
                         ::testing::Values(WaitCase{0.3f, 5}, WaitCase{1, 18}, WaitCase{2, 36}, WaitCase{3, 55},
                                           WaitCase{86400, 1573040}));

TEST_F(Keyboard, WaitOfZeroReturnsAtOnce) {
  const Nanoseconds start = clock.now();
  console.wait_seconds(0);
  console.wait_seconds(0.02f);  // rounds to 0 ticks
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(clock.now(), start);
}

TEST_F(Keyboard, WaitOutOfRangeIsError5AtTheCallersPlace) {
  for (float seconds : {-1.0f, -0.001f, 86401.0f, 86400.01f, std::nanf(""), INFINITY}) {
    const int line = __LINE__ + 2;
    try {
      console.wait_seconds(seconds);
      ADD_FAILURE() << seconds << " accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, error::illegal_function_call);
      EXPECT_EQ(e.place.line, line);
    }
  }
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(Keyboard, WaitShowsTheScreenBeforeSleeping) {
  console.print_text("Hit!");
  int sleeps_seen_at_present = -1;
  keys.on_present = [&](const ScreenModel&, Cursor) { sleeps_seen_at_present = static_cast<int>(clock.sleeps.size()); };
  console.wait_seconds(1);
  EXPECT_EQ(sleeps_seen_at_present, 0);
  EXPECT_EQ(keys.shown.row_text(1).substr(0, 4), "Hit!");
  EXPECT_EQ(keys.shown_cursor, (Cursor{1, 5}));
}

TEST_F(Keyboard, KeysTypedDuringAWaitAreReadAfterIt) {
  const Nanoseconds start = clock.now();
  keys.type("4", start + 200ms);
  keys.type("7\r", start + 900ms);
  console.wait_seconds(3);
  const Nanoseconds after_wait = clock.now();
  EXPECT_EQ(keys.keys_left(), 3u);
  EXPECT_EQ(console.read_number(), 47.0f);
  EXPECT_EQ(clock.now(), after_wait);  // nothing more was waited for
  // A key typed later makes the read wait for it.
  keys.type("5\r", after_wait + 10s);
  EXPECT_EQ(console.read_number(), 5.0f);
  EXPECT_EQ(clock.now(), after_wait + 10s);
}

// ---- Random numbers ------------------------------------------------------------------------

TEST_F(Keyboard, SeedComesFromTheTimeOfDay) {
  EXPECT_EQ(console.random_state(), 0xFFFFFFFFu);
  clock.time_of_day_at_start = Ticks(777600);
  console.seed_random_from_clock();
  EXPECT_EQ(console.random_state(), 0x4726d610u);
  EXPECT_EQ(console.random_fraction(), 0.6040409989655018);
  EXPECT_EQ(console.random_fraction(), 0.7522876015864313);
  EXPECT_EQ(console.random_fraction(), 0.11363136349245906);
  // A later seed follows the clock, which a wait has moved on by 18 ticks.
  console.wait_seconds(1);
  console.seed_random_from_clock();
  EXPECT_EQ(console.random_state(), 0x4726d70du);
}

TEST_F(Keyboard, FractionFromStateZero) {
  con::testing::set_random_state(console, 0);
  EXPECT_EQ(console.random_fraction(), 0.0);
  EXPECT_EQ(console.random_state(), 1u);
  EXPECT_EQ(console.random_fraction(), 0.031379939522594213);
  EXPECT_EQ(console.random_state(), 134775814u);
}

TEST_F(Keyboard, ScaledDrawsCoverTheirRangeEvenly) {
  clock.time_of_day_at_start = Ticks(123456);
  console.seed_random_from_clock();
  std::vector<int> counts(12);
  for (int i = 0; i < 120000; ++i) ++counts[static_cast<size_t>(std::floor(12 * console.random_fraction()))];
  for (int c : counts) {
    EXPECT_GT(c, 9500);
    EXPECT_LT(c, 10500);
  }
}

// ---- Shell command ----------------------------------------------------------------------------

TEST_F(Keyboard, ShellCommandGetsTheFirst124CharactersWithTheTerminalHandedOver) {
  std::vector<int> suspends_at_present;
  keys.on_present = [&](const ScreenModel&, Cursor) { suspends_at_present.push_back(keys.suspends); };
  console.move_cursor(7, 12);
  const std::string command = "echo " + std::string(120, 'x') + "+++++";
  ASSERT_EQ(command.size(), 130u);
  console.run_shell_command(command);
  ASSERT_EQ(platform.commands().commands.size(), 1u);
  EXPECT_EQ(platform.commands().commands[0], command.substr(0, 124));
  EXPECT_EQ(suspends_at_present, std::vector<int>{0});
  EXPECT_EQ(keys.suspends, 1);
  EXPECT_EQ(keys.resumes, 1);
  EXPECT_EQ(console.cursor(), (Cursor{7, 12}));
}

TEST_F(Keyboard, EmptyShellCommandIsPassedOn) {
  console.run_shell_command("");
  EXPECT_EQ(platform.commands().commands, std::vector<std::string>{""});
}

TEST_F(Keyboard, InterpreterThatCannotStartIsAFatalErrorAfterResuming) {
  for (int number : {error::file_not_found, error::path_not_found, error::out_of_memory}) {
    platform.commands().result.start_error = number;
    const int line = __LINE__ + 2;
    try {
      console.run_shell_command("quit timeover");
      ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.number, number);
      EXPECT_EQ(e.place.line, line);
    }
    EXPECT_EQ(keys.suspends, keys.resumes);
  }
}

TEST_F(Keyboard, InterpretersComplaintIsPrintedAtTheCursorInTheCurrentColour) {
  console.set_colour(14, 1);
  console.move_cursor(24, 75);
  platform.commands().result = CommandResult{0, EchoOutcome::not_created, "File creation error"};
  console.run_shell_command("echo. > TEMP.BAT");
  // Too long for the rest of row 24: the window scrolls first, as print_text does.
  EXPECT_EQ(testing::trimmed_row(console.screen(), 23), "File creation error");
  EXPECT_EQ(console.screen().at(23, 1).attr, console.current_attribute());
  EXPECT_EQ(console.cursor(), (Cursor{24, 1}));
}

// The complaint reaches the terminal at the cursor, before its line end
// scrolls it up, as text shown at a wait does.
TEST_F(Keyboard, InterpretersComplaintIsShownAtTheCursorBeforeItsLineEnd) {
  console.move_cursor(24, 1);
  std::vector<std::pair<std::string, Cursor>> shown;
  keys.on_present = [&](const ScreenModel& model, Cursor cursor) {
    shown.emplace_back(testing::trimmed_row(model, 24), cursor);
  };
  platform.commands().result = CommandResult{0, EchoOutcome::not_created, "File creation error"};
  console.run_shell_command("echo %DIEH% > temp.set");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().first, "File creation error");
  EXPECT_EQ(shown.back().second, (Cursor{24, 20}));
}

}  // namespace
}  // namespace con
