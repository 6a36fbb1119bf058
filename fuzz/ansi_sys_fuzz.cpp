// Any bytes a batch may ECHO or TYPE, through DOS's console output and
// ANSI.SYS: the cursor stays on the 80x25 screen, and cutting the bytes into
// two writes anywhere (the first byte says where) leaves the same screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/ansi_sys.h"

namespace {

struct Screen {
  con::ScreenModel model;
  con::Cursor cursor{con::screen_rows, 1};
  std::uint8_t attribute = con::default_attribute;
  con::AnsiSys ansi;
  int bells = 0;
  void write(std::string_view bytes) {
    ansi.write(bytes, con::TextScreen{model, cursor, attribute, con::screen_rows}, [this] { ++bells; });
    if (cursor.row < 1 || cursor.row > con::screen_rows || cursor.column < 1 || cursor.column > con::screen_columns)
      std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  Screen whole, split;
  whole.write(bytes);
  split.write(bytes.substr(0, cut));
  split.write(bytes.substr(cut));
  if (whole.cursor != split.cursor || whole.attribute != split.attribute || whole.bells != split.bells) std::abort();
  for (int r = 1; r <= con::screen_rows; ++r)
    for (int c = 1; c <= con::screen_columns; ++c)
      if (whole.model.at(r, c) != split.model.at(r, c)) std::abort();
  return 0;
}
