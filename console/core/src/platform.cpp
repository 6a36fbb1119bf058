#include "console/platform.h"

#include "console/fatal.h"

namespace con {

namespace {

// What a platform without folder calls or programs answers: nothing is
// there and nothing can be done.
class NoFolders final : public FolderCalls {
 public:
  std::optional<std::vector<FolderEntry>> list(const std::string&) override { return std::nullopt; }
  std::optional<std::string> find_any_case(const std::string&, const std::string&) override { return std::nullopt; }
  bool is_folder(const std::string&) override { return false; }
  int remove_file(const std::string&) override { return error::path_file_access; }
  int rename(const std::string&, const std::string&) override { return error::path_file_access; }
  int make_folder(const std::string&) override { return error::path_file_access; }
  int remove_folder(const std::string&) override { return error::path_file_access; }
  std::optional<std::uintmax_t> free_space(const std::string&) override { return std::nullopt; }
};

class NoPrograms final : public ProcessRunner {
 public:
  ProgramEnd run(const ProgramStart&) override { return ProgramEnd::not_started(error::file_not_found); }
};

}  // namespace

FolderCalls& Platform::folders() {
  static NoFolders none;  // stateless
  return none;
}

ProcessRunner& Platform::programs() {
  static NoPrograms none;  // stateless
  return none;
}

}  // namespace con
