// TEMP.SET holding any bytes: environment read-back gives a number, or fatal
// error 62 (nothing there) or 6 (too large for a whole number), nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "console/testing/test_platform.h"

namespace {

// One scratch folder for the whole run; each input rewrites TEMP.SET in it.
const std::filesystem::path& scratch() {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("temp-set-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  {
    std::ofstream out(scratch() / "TEMP.SET", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  con::testing::TestPlatform platform(scratch());
  con::Console console(platform, con::DisplayMode::inline_lines());
  try {
    console.open_input_file(1, "temp.set");
    for (int i = 0; i < 64; ++i) (void)con::to_int16(console.read_file_number(1));
  } catch (const con::FatalError& e) {
    if (e.number != con::error::input_past_end && e.number != con::error::overflow) std::abort();
  }
  return 0;
}
