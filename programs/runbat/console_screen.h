#pragma once
// The DosScreen over the console: the runner's output at the terminal's
// cursor, like a line-oriented program, and its keys from the terminal.

#include "console/console.h"
#include "runbat/dos_screen.h"

namespace runbat {

class ConsoleScreen final : public DosScreen {
 public:
  ConsoleScreen(con::Console& console, con::Platform& platform) : console_(console), platform_(platform) {}

  void write(std::string_view bytes) override;
  void clear() override { console_.clear_screen(); }
  KeyRead read_key(std::optional<con::Nanoseconds> deadline) override;
  void before_program() override;
  void after_program() override;

 private:
  void present();
  void write_byte(char c);

  con::Console& console_;
  con::Platform& platform_;
};

}  // namespace runbat
