#include "console/vt/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace con::cp437 {
namespace {

TEST(Cp437, KnownGlyphsAsUtf8) {
  const struct {
    int code;
    std::string utf8;
  } cases[] = {
      {'A', "A"},       {' ', " "},       {0, " "},         {255, " "},       {1, "\u263A"},    {13, "\u266A"},
      {10, "\u25D9"},   {27, "\u2190"},   {127, "\u2302"},  {0x80, "\u00C7"}, {0xB0, "\u2591"}, {0xC4, "\u2500"},
      {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0x9E, "\u20A7"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_glyph(static_cast<std::uint8_t>(c.code)), c.utf8) << c.code;
}

TEST(Cp437, EveryGlyphIsOneCharacterAndDistinctExceptTheBlanks) {
  std::set<char32_t> seen;
  for (int c = 1; c < 255; ++c) {
    if (c == ' ') continue;
    EXPECT_TRUE(seen.insert(code_point(static_cast<std::uint8_t>(c))).second) << c;
  }
}

TEST(Cp437, AsciiStandInsArePrintableAsciiAndKeepAscii) {
  for (int c = 0; c < 256; ++c) {
    const char a = ascii_glyph(static_cast<std::uint8_t>(c));
    EXPECT_GE(a, 32) << c;
    EXPECT_LE(a, 126) << c;
    if (c >= 32 && c < 127) {
      EXPECT_EQ(a, c);
    }
  }
  EXPECT_EQ(ascii_glyph(0xC4), '-');
  EXPECT_EQ(ascii_glyph(0xB3), '|');
  EXPECT_EQ(ascii_glyph(0xDB), '#');
  EXPECT_EQ(ascii_glyph(0x82), 'e');
  EXPECT_EQ(ascii_glyph(0), ' ');
  EXPECT_EQ(ascii_glyph(255), ' ');
}

TEST(Cp437, ReverseMapRoundTripsAndRefusesTheRest) {
  for (int c = 1; c < 255; ++c) EXPECT_EQ(from_code_point(code_point(static_cast<std::uint8_t>(c))), c) << c;
  EXPECT_EQ(from_code_point(0x00A0), 255);  // no-break space
  EXPECT_EQ(from_code_point(0x20AC), 0);    // euro sign: not in the code page
  EXPECT_EQ(from_code_point(0x4E00), 0);
  EXPECT_EQ(from_code_point(0x1F600), 0);
}

TEST(Cp437, OnlyNonAsciiGlyphsMayDrawWide) {
  EXPECT_FALSE(may_draw_wide('A'));
  EXPECT_FALSE(may_draw_wide(0));
  EXPECT_FALSE(may_draw_wide(255));
  EXPECT_TRUE(may_draw_wide(0xDB));
  EXPECT_TRUE(may_draw_wide(0xC4));
  EXPECT_TRUE(may_draw_wide(1));
}

}  // namespace
}  // namespace con::cp437
