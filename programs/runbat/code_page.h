#pragma once
// UTF-8 text on the PC's code page 437 screen: modern editors save cmd.exe
// games in UTF-8, and their box lines and accents have code page 437
// glyphs. A screen in front of the real one turns the text over while a
// cmd.exe batch in UTF-8 (or after CHCP 65001) is running.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runbat/dos_screen.h"

namespace runbat {

// Each UTF-8 character as its code page 437 byte; '?' for one the code page
// has not, and bytes that are no UTF-8 as they are.
std::string utf8_to_cp437(std::string_view text);

class CodePageScreen final : public DosScreen {
 public:
  explicit CodePageScreen(DosScreen& screen) : screen_(screen) {}

  void write(std::string_view bytes) override { screen_.write(utf8 ? utf8_to_cp437(bytes) : std::string(bytes)); }
  void clear() override { screen_.clear(); }
  KeyRead read_key(std::optional<con::Nanoseconds> deadline) override { return screen_.read_key(deadline); }
  void before_program() override { screen_.before_program(); }
  void after_program() override { screen_.after_program(); }
  bool interrupted() override { return screen_.interrupted(); }
  bool shows_pc_colours() const override { return screen_.shows_pc_colours(); }
  void set_colours(std::optional<std::uint8_t> attribute) override { screen_.set_colours(attribute); }
  void set_title(std::string_view title) override { screen_.set_title(title); }
  void ask_size(int columns, int rows) override { screen_.ask_size(columns, rows); }

  bool utf8 = false;

 private:
  DosScreen& screen_;
};

}  // namespace runbat
