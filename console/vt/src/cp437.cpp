#include "console/vt/cp437.h"

#include <array>
#include <string>

namespace con::cp437 {

namespace {

// ---- The glyph table ----

// Code 0 and 255 show as blanks; every other code has its usual glyph.
constexpr std::array<char32_t, 32> low_pictures = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                                   0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                                   0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                                   0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 128> high_glyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020};

// ASCII look-alikes for the codes outside 32-126, in code order.
constexpr std::string_view low_ascii = " oOv+%^.#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view high_ascii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ".:#|++++++|+++++"
    "++++-+++++++++=+"
    "+++++++++++#####"
    "aBGpEsutOOOd8oen"
    "=+><()/~o..vn2# ";
static_assert(low_ascii.size() == 32 && high_ascii.size() == 128);

constexpr char32_t no_break_space = 0x00A0;  // code 255, drawn as a plain blank

struct Utf8Table {
  std::array<std::string, 256> glyphs;
  Utf8Table() {
    for (int c = 0; c < 256; ++c) glyphs[static_cast<size_t>(c)] = encode(code_point(static_cast<std::uint8_t>(c)));
  }
  static std::string encode(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
  }
};

const Utf8Table& utf8_table() {
  static const Utf8Table table;
  return table;
}

}  // namespace

// ---- Lookups ----

char32_t code_point(std::uint8_t code) {
  if (code < 32) return low_pictures[code];
  if (code == 127) return 0x2302;
  if (code < 127) return code;
  return high_glyphs[code - 128u];
}

std::string_view utf8_glyph(std::uint8_t code) { return utf8_table().glyphs[code]; }

char ascii_glyph(std::uint8_t code) {
  if (code < 32) return low_ascii[code];
  if (code == 127) return '^';
  if (code < 127) return static_cast<char>(code);
  return high_ascii[code - 128u];
}

bool may_draw_wide(std::uint8_t code) { return code_point(code) >= 0x80; }

std::uint8_t from_code_point(char32_t cp) {
  if (cp == no_break_space) return 255;
  if (cp == 0x20) return 32;  // not code 0 or 255, whose glyphs are blanks too
  for (int c = 1; c < 255; ++c)
    if (code_point(static_cast<std::uint8_t>(c)) == cp) return static_cast<std::uint8_t>(c);
  return 0;
}

}  // namespace con::cp437
