#pragma once
// The colour text screen: 80x25 cells of code page 437 characters with a colour
// attribute each, and the console number text. A pure model: the console writes
// into it, the renderer turns its changes into terminal bytes.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace con {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
inline constexpr int window_rows = 24;  // rows 1-24 scroll; row 25 never does

// What a line end on the bottom row scrolls: the episodes' window (rows 1-24,
// row 25 kept), or the whole screen, as DOS's own console output did.
enum class ScrollRule { window, whole_screen };
constexpr int scrolling_rows(ScrollRule rule) { return rule == ScrollRule::window ? window_rows : screen_rows; }

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blinking.
struct Attribute {
  static constexpr std::uint8_t make(int foreground, int background, bool blink) {
    return static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) | (blink ? 0x80 : 0));
  }
  static constexpr int foreground(std::uint8_t a) { return a & 15; }
  static constexpr int background(std::uint8_t a) { return (a >> 4) & 7; }
  static constexpr bool blinking(std::uint8_t a) { return (a & 0x80) != 0; }
};

inline constexpr std::uint8_t default_attribute = 7;  // light grey on black

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = default_attribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};
// Equal cells are equal bytes, which lets a whole screen be compared at once.
static_assert(std::has_unique_object_representations_v<Cell>);

// The cursor. column 0 is the wrap_pending state: past the last column of row
// 24 or 25, so the window scrolls before anything more is written.
struct Cursor {
  int row = 1;
  int column = 1;
  bool wrap_pending() const { return column == 0; }
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

class ScreenModel {
 public:
  // Rows and columns counted from 1, as the programs count them.
  Cell& at(int row, int column) { return cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)]; }
  const Cell& at(int row, int column) const {
    return cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
  }

  void fill(Cell cell);
  // Rows 2-24 up by one, row 24 blank in `attr`, row 25 untouched.
  void scroll_window(std::uint8_t attr) { scroll_up(window_rows, attr); }
  // Rows 2..last_row up by one, last_row blank in `attr`, the rows below it
  // untouched.
  void scroll_up(int last_row, std::uint8_t attr);
  // How many scrolls have happened since the start: the renderer sends
  // the difference as a real scroll instead of repainting the rows.
  std::uint64_t scroll_count() const { return scroll_count_; }

  // The characters of one row (for tests and diagnostics), trailing blanks kept.
  std::string row_text(int row) const;

  std::uint8_t border_colour = 0;

  // Cells compared as bytes: the renderer asks this of every frame it is given.
  friend bool operator==(const ScreenModel& a, const ScreenModel& b) {
    return a.scroll_count_ == b.scroll_count_ && a.border_colour == b.border_colour &&
           std::memcmp(a.cells_.data(), b.cells_.data(), sizeof a.cells_) == 0;
  }

 private:
  std::array<std::array<Cell, screen_columns>, screen_rows> cells_{};
  std::uint64_t scroll_count_ = 0;
};

// The console number text: sign place, digits, one trailing blank; whole
// numbers up to 7 digits plainly, else 7 significant digits in point or
// exponent form ("1.234568E+7"). Values that cannot be shown (not finite)
// yield the empty string, which print_number reports as error 6.
std::string number_text(double value);

}  // namespace con
