#pragma once
// A line-oriented program's output for a terminal that cannot place the
// cursor (TERM=dumb): the text of each line alone, ended by CR LF when the
// program's line ends, with no escape sequence and no colour. The line the
// cursor stands on is sent as it grows; a change to what it already shows
// sends it again from its first column after a CR; a change above it (a
// clear of the screen, then new lines) sends the changed rows again as new
// lines.

#include <cstdint>
#include <string>

#include "console/screen.h"

namespace con {

class PlainLines {
 public:
  // `bottom_row`: the row a line end scrolls from, the console's own (24
  // for the episodes' window, 25 for the whole screen). Writing starts on
  // `row` (0: the bottom row), the model's first `scrolls_seen` scrolls
  // taken as shown.
  // `seen`: what the model held then, taken as shown.
  explicit PlainLines(bool utf8, int bottom_row = window_rows, std::uint64_t scrolls_seen = 0, int row = 0,
                      const ScreenModel& seen = ScreenModel{})
      : utf8_(utf8), bottom_(bottom_row), scrolls_shown_(scrolls_seen), row_(row > 0 ? row : bottom_row), seen_(seen) {}

  // Appends the bytes that bring the terminal up to `model`.
  void render(const ScreenModel& model, Cursor cursor, std::string& out);

 private:
  void follow_scrolls(const ScreenModel& model, std::string& out);
  void follow_changes_above(const ScreenModel& model, std::string& out);
  void follow_cursor(const ScreenModel& model, int cursor_row, std::string& out);
  void send_line(const ScreenModel& model, int extent, std::string& out);
  void finish_line(const ScreenModel& model, int row, std::string& out);
  void end_line(std::string& out);
  void write_cells(const ScreenModel& model, int row, int from, int to, std::string& out);

  bool utf8_;
  int bottom_;
  std::uint64_t scrolls_shown_;
  int row_;              // the model row the terminal's line shows; 0 once it has scrolled off
  std::string written_;  // that row's codes sent so far, from column 1
  ScreenModel seen_;     // the model as of the last frame, moved with the scrolls since
};

}  // namespace con
