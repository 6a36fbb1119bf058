#include "console/settings.h"

#include <string_view>

#include "console/ascii.h"

namespace con {
namespace {

std::string value_of(const EnvironmentLookup& environment, std::string_view name) {
  return environment(name).value_or("");
}

SoundOutput sound_output(const EnvironmentLookup& environment) {
  const std::string chosen = value_of(environment, "EPISODES_SOUND");
  if (chosen == "alsa") return SoundOutput::alsa;
  if (chosen == "bell") return SoundOutput::bell;
  if (chosen == "none") return SoundOutput::none;
  return environment("SSH_CONNECTION") ? SoundOutput::bell : SoundOutput::alsa;
}

BlinkStyle blink_style(const EnvironmentLookup& environment) {
  const std::string chosen = value_of(environment, "EPISODES_BLINK");
  if (chosen == "drawn") return BlinkStyle::drawn;
  if (chosen == "off") return BlinkStyle::off;
  return BlinkStyle::native;
}

std::optional<ColourDepth> colour_depth(const EnvironmentLookup& environment) {
  const std::string chosen = value_of(environment, "EPISODES_COLOURS");
  if (chosen == "16") return ColourDepth::ansi16;
  if (chosen == "256") return ColourDepth::palette256;
  if (chosen == "truecolor") return ColourDepth::truecolor;
  const std::string announced = value_of(environment, "COLORTERM");
  if (announced == "truecolor" || announced == "24bit") return ColourDepth::truecolor;
  return std::nullopt;
}

std::optional<bool> repeat_choice(const EnvironmentLookup& environment) {
  const std::string chosen = value_of(environment, "EPISODES_REPEAT");
  if (chosen == "on") return true;
  if (chosen == "off") return false;
  return std::nullopt;
}

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides,
// as it does for the C library.
bool utf8_locale(const EnvironmentLookup& environment) {
  for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string locale = value_of(environment, name);
    if (locale.empty()) continue;
    const std::string upper = ascii_upper(locale);
    return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
  }
  return false;
}

}  // namespace

Settings read_settings(const EnvironmentLookup& environment) {
  Settings settings;
  settings.sound = sound_output(environment);
  settings.blink = blink_style(environment);
  settings.colours = colour_depth(environment);
  settings.repeat = repeat_choice(environment);
  settings.utf8 = utf8_locale(environment);
  settings.terminal_type = value_of(environment, "TERM");
  settings.pc_screen = value_of(environment, pc_screen_variable) == pc_screen_value;
  return settings;
}

}  // namespace con
