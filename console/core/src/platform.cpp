#include "console/platform.h"

namespace con {

std::vector<std::string> split_search_path(std::string_view value, char separator) {
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(separator, start);
    if (end == std::string_view::npos) end = value.size();
    if (end > start) folders.emplace_back(value.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

}  // namespace con
