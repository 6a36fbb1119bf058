#include "console/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace con {
namespace {

Settings settings_from(const std::map<std::string, std::string>& variables) {
  return read_settings([&](std::string_view name) -> std::optional<std::string> {
    const auto it = variables.find(std::string(name));
    if (it == variables.end()) return std::nullopt;
    return it->second;
  });
}

TEST(Settings, SoundByHandOrBySsh) {
  const struct {
    std::map<std::string, std::string> env;
    SoundOutput sound;
  } cases[] = {
      {{}, SoundOutput::alsa},
      {{{"SSH_CONNECTION", "10.0.0.1 5000 10.0.0.2 22"}}, SoundOutput::bell},
      {{{"SSH_CONNECTION", ""}}, SoundOutput::bell},  // set, if empty
      {{{"EPISODES_SOUND", "none"}}, SoundOutput::none},
      {{{"EPISODES_SOUND", "bell"}}, SoundOutput::bell},
      {{{"EPISODES_SOUND", "alsa"}, {"SSH_CONNECTION", "x"}}, SoundOutput::alsa},
      {{{"EPISODES_SOUND", "loud"}, {"SSH_CONNECTION", "x"}}, SoundOutput::bell},
      {{{"EPISODES_SOUND", "NONE"}}, SoundOutput::alsa},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_from(c.env).sound, c.sound) << ::testing::PrintToString(c.env);
}

TEST(Settings, BlinkColoursAndRepeat) {
  const struct {
    std::map<std::string, std::string> env;
    BlinkStyle blink;
    std::optional<ColourDepth> colours;
    std::optional<bool> repeat;
  } cases[] = {
      {{}, BlinkStyle::native, std::nullopt, std::nullopt},
      {{{"EPISODES_BLINK", "drawn"}}, BlinkStyle::drawn, std::nullopt, std::nullopt},
      {{{"EPISODES_BLINK", "off"}}, BlinkStyle::off, std::nullopt, std::nullopt},
      {{{"EPISODES_BLINK", "Drawn please"}}, BlinkStyle::native, std::nullopt, std::nullopt},
      {{{"COLORTERM", "truecolor"}}, BlinkStyle::native, ColourDepth::truecolor, std::nullopt},
      {{{"COLORTERM", "24bit"}}, BlinkStyle::native, ColourDepth::truecolor, std::nullopt},
      {{{"COLORTERM", "yes"}}, BlinkStyle::native, std::nullopt, std::nullopt},
      {{{"EPISODES_COLOURS", "16"}, {"COLORTERM", "truecolor"}}, BlinkStyle::native, ColourDepth::ansi16, std::nullopt},
      {{{"EPISODES_COLOURS", "256"}}, BlinkStyle::native, ColourDepth::palette256, std::nullopt},
      {{{"EPISODES_COLOURS", "truecolor"}}, BlinkStyle::native, ColourDepth::truecolor, std::nullopt},
      {{{"EPISODES_COLOURS", "88"}, {"COLORTERM", "24bit"}}, BlinkStyle::native, ColourDepth::truecolor, std::nullopt},
      {{{"EPISODES_REPEAT", "off"}}, BlinkStyle::native, std::nullopt, false},
      {{{"EPISODES_REPEAT", "on"}}, BlinkStyle::native, std::nullopt, true},
      {{{"EPISODES_REPEAT", "0"}}, BlinkStyle::native, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const Settings s = settings_from(c.env);
    EXPECT_EQ(s.blink, c.blink) << ::testing::PrintToString(c.env);
    EXPECT_EQ(s.colours, c.colours) << ::testing::PrintToString(c.env);
    EXPECT_EQ(s.repeat, c.repeat) << ::testing::PrintToString(c.env);
  }
}

TEST(Settings, LocaleAndTerminalType) {
  const struct {
    std::map<std::string, std::string> env;
    bool utf8;
  } cases[] = {
      {{{"LANG", "en_GB.UTF-8"}}, true},
      {{{"LANG", "C.utf8"}}, true},
      {{{"LC_ALL", "C"}, {"LANG", "en_GB.UTF-8"}}, false},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "de_DE.ISO-8859-1"}, {"LANG", "en_GB.UTF-8"}}, false},
      {{{"LC_CTYPE", "sv_SE.Utf-8"}}, true},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_from(c.env).utf8, c.utf8) << ::testing::PrintToString(c.env);
  EXPECT_EQ(settings_from({{"TERM", "xterm-256color"}}).terminal_type, "xterm-256color");
  EXPECT_EQ(settings_from({}).terminal_type, "");
}

// Set by the batch runner for the programs it starts on its PC screen.
TEST(Settings, TheScreenWrittenIntoHasThePcsColoursOnlyWhenSaidSo) {
  EXPECT_TRUE(settings_from({{"EPISODES_SCREEN_COLOURS", "pc"}}).pc_screen);
  for (const char* value : {"terminal", "PC", ""})
    EXPECT_FALSE(settings_from({{"EPISODES_SCREEN_COLOURS", value}}).pc_screen);
  EXPECT_FALSE(settings_from({}).pc_screen);
}

}  // namespace
}  // namespace con
