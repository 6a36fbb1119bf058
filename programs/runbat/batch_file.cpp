#include "runbat/batch_file.h"

#include "runbat/dos_text.h"

namespace runbat {

BatchFile read_batch_file(std::string_view bytes) {
  const size_t end_of_file = bytes.find('\x1a');
  if (end_of_file != std::string_view::npos) bytes = bytes.substr(0, end_of_file);
  BatchFile file;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    file.lines.emplace_back(line);
    start = end + 1;
  }
  return file;
}

std::optional<std::string> label_of(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] != ':') return std::nullopt;
  std::string_view name = line.substr(first + 1);
  const size_t end = name.find_first_of(" \t");
  return std::string(name.substr(0, end));
}

std::optional<size_t> find_label(const BatchFile& file, std::string_view name, bool whole) {
  const size_t letters = whole ? std::string_view::npos : 8;
  const std::string wanted = upper_case(name.substr(0, letters));
  if (wanted.empty()) return std::nullopt;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const auto label = label_of(file.lines[i]);
    if (label && upper_case(std::string_view(*label).substr(0, letters)) == wanted) return i + 1;
  }
  return std::nullopt;
}

LineStart line_start(std::string_view line) {
  LineStart start;
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) return start;
  if (line[i] == '@') {
    start.hidden = true;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos) return start;
  }
  start.rest = line.substr(i);
  return start;
}

}  // namespace runbat
