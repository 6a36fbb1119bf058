// A typed line (or a command-line tail) of any bytes: the first item and the
// number at its start are always found without fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string item = con::first_item(line);
  if (item.size() > line.size()) std::abort();
  const float number = con::parse_number(line);
  if (std::isnan(number)) std::abort();
  (void)con::parse_number(item);
  return 0;
}
