#pragma once
// The ANSI.SYS console driver in front of DOS's console output: escape
// sequences in the bytes written are carried out on the screen model, the
// other bytes go to the teletype rules (dos_output.h). Raw sequences never
// reach the terminal. Pure; one per console, since a sequence may be split
// across two writes.
//
// Carried out (ESC [ params final):
//   m        SGR: 0 reset, 1 bright, 5 blink, 7 reverse, 8 concealed,
//            30-37 foreground, 40-47 background
//   H, f     cursor to row;column (1-based; missing or 0 is 1)
//   A B C D  cursor up, down, forward, back by n (missing or 0 is 1)
//   s, u     save and restore the cursor
//   2J       erase the screen in the current colours, cursor home
//   K        erase from the cursor to the end of its row
// Moves are clamped to the 80x25 screen, as on the PC. Ignored, so no file
// can make the console answer, change modes or plant keys: the report
// request (6n), mode sets (ESC [ = n h, ESC [ ? 7 h and their l), key
// reassignment (ESC [ ... p, quoted strings included) and every other
// sequence. An ESC not followed by [ is written as its glyph.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/dos_output.h"

namespace con {

// What a write did besides writing, for the display's choices.
struct DosOutputEffects {
  bool screen_erased = false;  // ESC [ 2 J
  bool colour_set = false;     // an SGR with a parameter other than 0
};

class AnsiSys {
 public:
  // Interprets `bytes` into `screen`; `bell` is called at each BEL, once
  // the bytes before it are written.
  DosOutputEffects write(std::string_view bytes, TextScreen screen, const std::function<void()>& bell);

  // Longest sequence kept; a longer one is dropped whole.
  static constexpr size_t longest_sequence = 256;

  // The colours were set behind the driver's back (cmd.exe's COLOR): later
  // SGR parameters change `attribute` from there on.
  void follow_attribute(std::uint8_t attribute);

 private:
  enum class State { text, escape, parameters, quoted };
  struct Graphics {
    int foreground = 7;
    int background = 0;
    bool bright = false;
    bool blink = false;
    bool reverse = false;
    bool concealed = false;
  };

  void take_byte(std::uint8_t byte, TextScreen& screen, DosOutputEffects& effects, const std::function<void()>& bell);
  void start_sequence();
  void take_parameter_byte(std::uint8_t byte, TextScreen& screen, DosOutputEffects& effects,
                           const std::function<void()>& bell);
  void carry_out(char final_byte, TextScreen& screen, DosOutputEffects& effects);
  void set_graphics(TextScreen& screen, DosOutputEffects& effects);
  int parameter(size_t index, int missing) const;
  int count_parameter() const;  // a move's count: missing or 0 is 1

  State state_ = State::text;
  std::vector<int> parameters_;
  bool digits_seen_ = false;     // in the current parameter
  bool private_marker_ = false;  // ESC [ = or ESC [ ?: a mode set, ignored
  size_t length_ = 0;            // bytes of the current sequence
  Graphics graphics_;
  Cursor saved_{1, 1};
};

}  // namespace con
