#include "console/vt/palette.h"

#include <gtest/gtest.h>

#include <set>

namespace con::palette {
namespace {

TEST(Palette, AnsiNumbersSwapBlueAndRed) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansi_index(pc), expected[pc]) << pc;
}

TEST(Palette, Xterm256EntriesAreTheCubeAndTheGreyRamp) {
  EXPECT_EQ(xterm256(16), (Rgb{0, 0, 0}));
  EXPECT_EQ(xterm256(130), (Rgb{0xAF, 0x5F, 0x00}));
  EXPECT_EQ(xterm256(231), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(xterm256(232), (Rgb{8, 8, 8}));
  EXPECT_EQ(xterm256(255), (Rgb{238, 238, 238}));
}

// Fixed by hand from the palette, so a change in the metric or the tables shows.
TEST(Palette, EachVgaColourHasItsNearestFixedEntry) {
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(vga_in_xterm256[static_cast<size_t>(pc)], expected[pc]) << pc;
}

TEST(Palette, NearestEntryIsNeverAThemeColourAndIsExactWhereOneIs) {
  for (int entry = first_fixed_entry; entry < 256; ++entry) {
    const int found = nearest_xterm256(xterm256(entry));
    EXPECT_EQ(xterm256(found), xterm256(entry)) << entry;
  }
  for (const Rgb& c : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{1, 2, 3}, Rgb{128, 128, 128}}) {
    EXPECT_GE(nearest_xterm256(c), first_fixed_entry);
  }
  EXPECT_EQ(std::set<int>(vga_in_xterm256.begin(), vga_in_xterm256.end()).size(), 16u);  // all told apart
}

}  // namespace
}  // namespace con::palette
