#pragma once
// The user's settings, read once at start from the environment and passed
// down as plain data. The programs have no configuration file and countdown's
// command line is its minutes, so every setting is an environment variable:
//   EPISODES_SOUND    alsa | bell | none   (unset: bell when SSH_CONNECTION is
//                                           set, since a local device would
//                                           sound on the far machine; else alsa)
//   EPISODES_BLINK    native | drawn | off (unset: native)
//   EPISODES_COLOURS  16 | 256 | truecolor (unset: true colour when COLORTERM
//                                           says truecolor or 24bit, else what
//                                           the terminal's entry says)
//   EPISODES_REPEAT   on | off             (unset: what the terminal's entry says)
//   EPISODES_SCREEN_COLOURS pc | terminal  (unset: terminal) the screen a
//                                           line-oriented program writes into:
//                                           the PC's own colours (the batch
//                                           runner's screen once it took the
//                                           whole screen; it sets this for its
//                                           programs) or the terminal's theme
// and the locale (LC_ALL, LC_CTYPE, LANG): UTF-8 glyphs or ASCII stand-ins.
// A value other than those listed counts as unset.

#include <optional>
#include <string>
#include <string_view>

#include "console/dos_command.h"

namespace con {

enum class SoundOutput { alsa, bell, none };

// How blinking cells are shown: by the terminal (SGR 5), drawn by the
// program itself for terminals that ignore SGR 5, or steady.
enum class BlinkStyle { native, drawn, off };

// How the PC's 16 colours are sent: as the 16 ANSI colours (the user's
// palette), as the nearest entries of the fixed 256-colour palette, or as the
// exact VGA colours.
enum class ColourDepth { ansi16, palette256, truecolor };

struct Settings {
  SoundOutput sound = SoundOutput::alsa;
  BlinkStyle blink = BlinkStyle::native;
  // Chosen by hand or announced by the terminal; nullopt leaves it to the
  // terminal's entry.
  std::optional<ColourDepth> colours = std::nullopt;
  // The repeat sequence (CSI n b) by hand; nullopt leaves it to the entry.
  // No database sees through a wrong TERM, so "off" is the way out.
  std::optional<bool> repeat = std::nullopt;
  bool utf8 = false;
  // TERM as given, "" when unset: the name the terminal's entry is found by.
  std::string terminal_type = {};
  // The screen written into has the PC's own colours, not the terminal's.
  bool pc_screen = false;
};

// The variable that says so, as the batch runner sets it for its programs.
inline constexpr std::string_view pc_screen_variable = "EPISODES_SCREEN_COLOURS";
inline constexpr std::string_view pc_screen_value = "pc";

Settings read_settings(const EnvironmentLookup& environment);

}  // namespace con
