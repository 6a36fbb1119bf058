#pragma once
// Where the batch runner's own output goes and its keys come from: the one
// interface between the interpreter and the console, so the console's DOS
// output rules can change behind it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/ticks.h"

namespace runbat {

struct KeyRead {
  enum class Kind { key, ended, interrupted, timed_out };
  Kind kind = Kind::key;
  std::uint8_t code = 0;
  static KeyRead key(std::uint8_t c) { return KeyRead{Kind::key, c}; }
  static KeyRead of(Kind k) { return KeyRead{k, 0}; }
};

class DosScreen {
 public:
  virtual ~DosScreen() = default;
  // Bytes as DOS wrote them to the console (code page 437, CR, LF, BS, TAB,
  // BEL, ANSI.SYS sequences).
  virtual void write(std::string_view bytes) = 0;
  virtual void clear() = 0;
  // One key; with a deadline on the monotonic clock, timed_out once it passes.
  virtual KeyRead read_key(std::optional<con::Nanoseconds> deadline = std::nullopt) = 0;
  // The terminal goes to a program and comes back after it.
  virtual void before_program() = 0;
  virtual void after_program() = 0;
  // Whether Ctrl-C came while the runner wrote (taken by this call); a
  // Ctrl-C during a key read comes as that read's `interrupted`.
  virtual bool interrupted() = 0;
  // Whether the screen has the PC's own colours (the whole screen taken),
  // so that a program writing lines into it follows them.
  virtual bool shows_pc_colours() const = 0;
  // cmd.exe's COLOR: the whole screen, and what is written after, in
  // `attribute`; nullopt gives back the colours the runner started with.
  virtual void set_colours(std::optional<std::uint8_t> attribute) = 0;
  // cmd.exe's TITLE and MODE: the window's title, and the size asked of the
  // window (the screen stays 80x25). A screen without a window ignores them.
  virtual void set_title(std::string_view title) = 0;
  virtual void ask_size(int columns, int rows) = 0;
};

}  // namespace runbat
