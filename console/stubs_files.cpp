// Placeholders for pieces of other services the file and music code calls,
// until those land; the file is deleted then.
#include <cstdlib>
#include <string>

#include "console/console.h"

namespace con {
float parse_number(std::string_view text) { return std::strtof(std::string(text).c_str(), nullptr); }
}  // namespace con
