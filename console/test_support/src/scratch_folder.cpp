#include "console/test_support/scratch_folder.h"

#include <fstream>
#include <iterator>
#include <random>

namespace con::testing {

ScratchFolder::ScratchFolder() {
  std::random_device rd;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() / ("episode-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) return;
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::optional<std::string> ScratchFolder::file(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ScratchFolder::put_file(const std::string& name, std::string_view bytes) const {
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::set<std::string> ScratchFolder::names(const std::string& folder) const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_ / folder)) names.insert(entry.path().filename());
  return names;
}

}  // namespace con::testing
