// Typed lines of any keys, editing included, read by the console on the test
// platform: each line read is the first item of what a plain model of the
// editing keys says was typed (at most 255 characters), the cursor stays on
// the screen, and the first item and number of any bytes are found without
// fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "console/testing/test_platform.h"

namespace {

// A few byte values stand for the editing keys; every other byte is a
// character, so 13, 27 and 8 also arrive as characters.
con::Key key_of(std::uint8_t b) {
  switch (b) {
    case 0xF0: return con::Key::enter();
    case 0xF1: return con::Key::backspace();
    case 0xF2: return con::Key::escape();
    case 0xF3: return con::Key::left();
    default: return con::Key::character(b);
  }
}

// The lines the keys type, edited as the console edits them.
std::vector<std::string> typed_lines(const std::vector<con::Key>& keys) {
  std::vector<std::string> lines(1);
  for (const con::Key& key : keys) {
    std::string& line = lines.back();
    switch (key.kind) {
      case con::Key::Kind::enter: lines.emplace_back(); break;
      case con::Key::Kind::backspace:
      case con::Key::Kind::left_arrow:
        if (!line.empty()) line.pop_back();
        break;
      case con::Key::Kind::escape: line.clear(); break;
      case con::Key::Kind::character:
        if (line.size() < 255) line += static_cast<char>(key.code);
        break;
      case con::Key::Kind::interrupt: break;  // this fuzzer never makes one
    }
  }
  lines.pop_back();  // not ended by Enter: the input ends there
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string item = con::first_item(bytes);
  if (item.size() > bytes.size()) std::abort();
  if (std::isnan(con::parse_number(bytes))) std::abort();
  (void)con::parse_number(item);

  std::vector<con::Key> keys;
  for (size_t i = 0; i < size; ++i) keys.push_back(key_of(data[i]));
  con::testing::TestPlatform platform;
  con::Console console(platform, con::DisplayMode::full_screen(25));
  for (const con::Key& key : keys) platform.keys().press(key);
  for (const std::string& line : typed_lines(keys)) {
    if (console.read_line() != con::first_item(line)) std::abort();
    const con::Cursor c = console.cursor();
    if (c.row < 1 || c.row > 25 || c.column < 0 || c.column > 80) std::abort();
  }
  return 0;
}
