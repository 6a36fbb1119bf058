#pragma once
// The PC's 16 text colours and the terminal palettes they are sent in: the
// exact VGA values, the ANSI colour numbers, and the nearest entries of the
// xterm 256-colour palette. Pure and constexpr, so tables are fixed at build.

#include <array>
#include <cstddef>

namespace con::palette {

struct Rgb {
  int r, g, b;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The VGA text palette, by PC colour number (6 is brown, not dark yellow).
inline constexpr std::array<Rgb, 16> vga = {{{0x00, 0x00, 0x00},
                                             {0x00, 0x00, 0xAA},
                                             {0x00, 0xAA, 0x00},
                                             {0x00, 0xAA, 0xAA},
                                             {0xAA, 0x00, 0x00},
                                             {0xAA, 0x00, 0xAA},
                                             {0xAA, 0x55, 0x00},
                                             {0xAA, 0xAA, 0xAA},
                                             {0x55, 0x55, 0x55},
                                             {0x55, 0x55, 0xFF},
                                             {0x55, 0xFF, 0x55},
                                             {0x55, 0xFF, 0xFF},
                                             {0xFF, 0x55, 0x55},
                                             {0xFF, 0x55, 0xFF},
                                             {0xFF, 0xFF, 0x55},
                                             {0xFF, 0xFF, 0xFF}}};

// The ANSI colour number (0-15) of a PC colour: PC colours keep blue in bit 0
// and red in bit 2, ANSI ones the other way round.
constexpr int ansi_index(int pc_colour) {
  return (pc_colour & 0b1010) | ((pc_colour & 1) << 2) | ((pc_colour >> 2) & 1);
}

// Entries 16-255 of the xterm 256-colour palette: a 6x6x6 cube, then 24 greys.
// Entries 0-15 are the 16 ANSI colours, which themes change, so none are here.
inline constexpr int first_fixed_entry = 16;
constexpr Rgb xterm256(int entry) {
  constexpr int cube_levels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  if (entry >= 232) {
    const int grey = 8 + 10 * (entry - 232);
    return {grey, grey, grey};
  }
  const int i = entry - first_fixed_entry;
  return {cube_levels[i / 36], cube_levels[(i / 6) % 6], cube_levels[i % 6]};
}

constexpr int distance_squared(Rgb a, Rgb b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// The fixed entry (16-255) nearest to `colour`; the lower entry on a tie.
constexpr int nearest_xterm256(Rgb colour) {
  int best = first_fixed_entry;
  for (int entry = first_fixed_entry + 1; entry < 256; ++entry) {
    if (distance_squared(xterm256(entry), colour) < distance_squared(xterm256(best), colour)) best = entry;
  }
  return best;
}

// Each PC colour's entry in the 256-colour palette.
inline constexpr std::array<int, 16> vga_in_xterm256 = [] {
  std::array<int, 16> entries{};
  for (int pc = 0; pc < 16; ++pc)
    entries[static_cast<std::size_t>(pc)] = nearest_xterm256(vga[static_cast<std::size_t>(pc)]);
  return entries;
}();

}  // namespace con::palette
