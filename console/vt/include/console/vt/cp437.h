#pragma once
// Code page 437 on a Unicode terminal: the glyph of every code as UTF-8, plain
// ASCII stand-ins for terminals whose locale is not UTF-8, and the way back
// from a typed character to its code.

#include <cstdint>
#include <string_view>

namespace con::cp437 {

// The code point shown for `code`: codes 1-31 and 127 are their pictures,
// 0 and 255 are blanks.
char32_t code_point(std::uint8_t code);

// The glyph of `code` as UTF-8 (one to three bytes).
std::string_view utf8_glyph(std::uint8_t code);

// A printable ASCII character that looks like the glyph, for other locales.
char ascii_glyph(std::uint8_t code);

// Whether a terminal may draw the glyph two cells wide (everything outside
// ASCII is of ambiguous width somewhere), so the cursor must be placed again.
bool may_draw_wide(std::uint8_t code);

// The code whose glyph is `cp`, else 0 (also for U+0000 itself).
std::uint8_t from_code_point(char32_t cp);

}  // namespace con::cp437
