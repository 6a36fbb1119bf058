#pragma once
// The DosScreen over the console: the runner's output by DOS's console rules
// and ANSI.SYS, at the terminal's cursor like a line-oriented program until
// the first clear of the screen, then on the terminal's top-left 80x25; its
// keys, Ctrl-C among them, from the terminal.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "runbat/dos_screen.h"

namespace runbat {

class ConsoleScreen final : public DosScreen {
 public:
  // The display modes the runner's console starts in and switches to.
  static con::DisplayMode lines() { return con::DisplayMode::inline_lines(con::ScrollRule::whole_screen); }
  // The 25 rows fit a window of 24 (the usual default): the top row goes
  // out of view once text reaches the bottom one, as it scrolls up.
  static con::DisplayMode whole_screen() {
    return con::DisplayMode::full_screen(con::window_rows, con::ScrollRule::whole_screen);
  }

  // While a batch writes without waiting, what the screen shows is sent at
  // least this often, as DOS's screen scrolled the whole time.
  static constexpr con::Nanoseconds flush_interval = std::chrono::milliseconds(50);
  // And before this many scrolls pile up unsent, so no line leaves the
  // 25-row screen unseen: text into a pipe or a file is written line by
  // line, each line of it.
  static constexpr std::uint64_t most_unsent_scrolls = 16;
  // ANSI.SYS's erase of the whole screen, as CLS.
  static constexpr std::string_view erase_sequence = "\x1b[2J";

  ConsoleScreen(con::Console& console, con::RunnerPlatform& platform)
      : console_(console), platform_(platform), sent_at_(platform.clock().now()) {}

  void write(std::string_view bytes) override;
  void clear() override;
  KeyRead read_key(std::optional<con::Nanoseconds> deadline) override;
  void before_program() override;
  void after_program() override;
  // Between lines: output written long enough ago goes out, then a Ctrl-C
  // is looked for.
  bool interrupted() override;
  bool shows_pc_colours() const override { return whole_screen_; }
  void set_colours(std::optional<std::uint8_t> attribute) override;
  void set_title(std::string_view title) override { platform_.terminal().set_title(title); }
  void ask_size(int columns, int rows) override { platform_.terminal().ask_window_size(columns, rows); }

 private:
  void present();
  void write_piece(std::string_view bytes);
  void present_if_due();
  void send_before_clearing();
  void take_whole_screen();
  int first_row_of_the_runner() const;
  void go_on_where_the_program_left_the_cursor();

  con::Console& console_;
  con::RunnerPlatform& platform_;
  bool whole_screen_ = false;  // the first clear has been
  bool real_colours_ = false;  // a batch has set a colour
  bool program_drew_ = false;  // on the whole screen, since the last clear
  bool unsent_ = false;        // written since the last present
  con::Nanoseconds sent_at_{0};
  std::uint64_t scrolls_sent_ = 0;  // the model's scroll count at the last present
};

}  // namespace runbat
