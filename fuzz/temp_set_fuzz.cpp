// TEMP.SET holding any bytes: environment read-back gives a number, or fatal
// error 62 (nothing there) or 6 (too large for a whole number), nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/testing/test_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  con::testing::TestPlatform platform;
  platform.put_file("TEMP.SET", std::string_view(reinterpret_cast<const char*>(data), size));
  con::Console console(platform, con::DisplayMode::inline_lines());
  try {
    console.open_input_file(1, "temp.set");
    for (int i = 0; i < 64; ++i) (void)con::to_int16(console.read_file_number(1));
  } catch (const con::FatalError& e) {
    if (e.number != con::error::input_past_end && e.number != con::error::overflow) std::abort();
  }
  return 0;
}
