#pragma once
// A line-oriented program's output for a terminal that cannot place the
// cursor (TERM=dumb): the text of each line alone, ended by CR LF when the
// window scrolls, with no escape sequence and no colour. The bottom row is
// sent as it grows; a change to what it already shows sends it again from
// its first column after a CR.

#include <cstdint>
#include <string>

#include "console/screen.h"

namespace con {

class PlainLines {
 public:
  explicit PlainLines(bool utf8) : utf8_(utf8) {}

  // Appends the bytes that bring the terminal up to `model`.
  void render(const ScreenModel& model, Cursor cursor, std::string& out);

 private:
  void finish_line(const ScreenModel& model, int row, std::string& out);
  void write_cells(const ScreenModel& model, int row, int from, int to, std::string& out);

  bool utf8_;
  std::uint64_t scrolls_shown_ = 0;
  std::string written_;  // the bottom row's codes sent so far, from column 1
};

}  // namespace con
