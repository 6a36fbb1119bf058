#include "console/posix/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/fatal.h"
#include "error_numbers.h"

namespace con {

namespace {

std::string upper_case(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool exists_no_follow(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

int result_of(int rc) { return rc == 0 ? 0 : error_number_for_errno(errno); }

}  // namespace

std::optional<std::vector<FolderEntry>> PosixFolderCalls::list(const std::string& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(at(folder), ec);
  if (ec) return std::nullopt;
  std::vector<FolderEntry> entries;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0) continue;  // a dangling link is no file here
    FolderEntry entry;
    entry.name = it->path().filename().string();
    entry.is_folder = S_ISDIR(st.st_mode);
    entry.size = entry.is_folder ? 0 : static_cast<std::uintmax_t>(st.st_size);
    entry.modified_seconds = static_cast<std::int64_t>(st.st_mtime);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::string> PosixFolderCalls::find_any_case(const std::string& folder, const std::string& name) {
  const std::filesystem::path base = at(folder);
  const std::string upper = upper_case(name);
  if (exists_no_follow(base / upper)) return upper;
  if (exists_no_follow(base / name)) return name;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string found = it->path().filename().string();
    if (upper_case(found) == upper) return found;
  }
  return std::nullopt;
}

bool PosixFolderCalls::is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(at(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int PosixFolderCalls::remove_file(const std::string& path) {
  struct stat st {};
  if (::lstat(at(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return error::path_file_access;
  return result_of(::unlink(at(path).c_str()));
}

int PosixFolderCalls::rename(const std::string& from, const std::string& to) {
  // DOS refuses a rename onto an existing name; rename(2) would replace it.
  if (exists_no_follow(at(to))) return error::path_file_access;
  return result_of(::rename(at(from).c_str(), at(to).c_str()));
}

int PosixFolderCalls::make_folder(const std::string& path) { return result_of(::mkdir(at(path).c_str(), 0777)); }

int PosixFolderCalls::remove_folder(const std::string& path) { return result_of(::rmdir(at(path).c_str())); }

std::optional<std::uintmax_t> PosixFolderCalls::free_space(const std::string& folder) {
  std::error_code ec;
  const auto info = std::filesystem::space(at(folder), ec);
  if (ec) return std::nullopt;
  return info.available;
}

}  // namespace con
