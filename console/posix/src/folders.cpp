/*
 * Lists, looks up, removes, renames and makes files and folders below one root folder, and tells
 * the free space there. The constructor opens the root once, and the methods reach their paths
 * from that descriptor through open_beneath, so a path that leads out of the root counts as not
 * there. Calls that change something open the parent folder first and then act on the last name
 * inside it. They return 0 or an error number, while lookups that fail give an empty optional or
 * false.
 */
#include "console/posix/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "beneath.h"
#include "console/fatal.h"
#include "error_numbers.h"

namespace con {

namespace {

// Changes ASCII letters only, whatever the locale: "temp.bat" becomes "TEMP.BAT", and other bytes
// stay as they are.
std::string upper_case(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// An empty folder stands for the root itself; a "/" put before the name would make the path
// absolute.
std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Reads errno, so it must come straight after the call that failed. Callers pass -1 when an open
// has failed before.
int result_of(int rc) { return rc == 0 ? 0 : error_number_for_errno(errno); }

// The names in an open folder, "." and ".." left out; the descriptor is taken.
std::optional<std::vector<std::string>> names_in(Descriptor folder) {
  // On success the DIR owns the descriptor and closedir closes it, hence the release below; on
  // failure it stays with the Descriptor.
  DIR* dir = ::fdopendir(folder.get());
  if (!dir) return std::nullopt;
  (void)folder.release();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

PosixFolderCalls::PosixFolderCalls(const std::filesystem::path& root) {
  root_fd_ = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // AT_FDCWD is negative, so the destructor does not try to close it.
  if (root_fd_ < 0 && root == ".") root_fd_ = AT_FDCWD;
}

PosixFolderCalls::~PosixFolderCalls() {
  if (root_fd_ >= 0) ::close(root_fd_);
}

bool PosixFolderCalls::is_inside(const std::string& folder, const std::string& name) const {
  const Descriptor found(open_beneath(root_fd_, joined(folder, name), O_PATH | O_CLOEXEC));
  return found.valid();
}

std::optional<std::vector<FolderEntry>> PosixFolderCalls::list(const std::string& folder) {
  // Opened for reading, since an O_PATH descriptor cannot be used to read a folder's entries.
  Descriptor opened(open_beneath(root_fd_, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = opened.valid() ? ::fdopendir(opened.get()) : nullptr;
  if (!dir) return std::nullopt;
  (void)opened.release();
  std::vector<FolderEntry> entries;
  while (const dirent* found = ::readdir(dir)) {
    const std::string name = found->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry removed since readdir saw it is left out, and the listing goes on.
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A dangling link, or one that leads out of the drive, is no file here.
      const Descriptor target(open_beneath(root_fd_, joined(folder, name), O_PATH | O_CLOEXEC));
      // Overwrites the link's own data, so the entry has the link's name with its target's kind,
      // size and time.
      if (!target.valid() || ::fstat(target.get(), &st) != 0) continue;
    }
    FolderEntry entry;
    entry.name = name;
    entry.is_folder = S_ISDIR(st.st_mode);
    entry.size = entry.is_folder ? 0 : static_cast<std::uintmax_t>(st.st_size);
    entry.modified_seconds = static_cast<std::int64_t>(st.st_mtime);
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return entries;
}

// Tries the upper-case name, then the name as given, and reads the whole folder only when both
// miss. For "temp.bat" that is TEMP.BAT, temp.bat, then a name such as Temp.Bat; among several of
// those, the first that readdir gives wins.
std::optional<std::string> PosixFolderCalls::find_any_case(const std::string& folder, const std::string& name) {
  const std::string upper = upper_case(name);
  if (is_inside(folder, upper)) return upper;
  if (is_inside(folder, name)) return name;
  const auto names = names_in(Descriptor(open_beneath(root_fd_, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (!names) return std::nullopt;
  for (const std::string& found : *names) {
    if (upper_case(found) == upper && is_inside(folder, found)) return found;
  }
  return std::nullopt;
}

bool PosixFolderCalls::is_folder(const std::string& path) {
  const Descriptor found(open_beneath(root_fd_, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
  return found.valid();
}

int PosixFolderCalls::remove_file(const std::string& path) {
  const ParentAndName where = split_parent(path);
  const Descriptor parent(open_beneath(root_fd_, where.folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return result_of(-1);
  struct stat st {};
  // A link is judged and removed itself, not its target. The mode is needed below because unlinkat
  // asks only for write access to the folder, so a 0444 file would otherwise go.
  if (::fstatat(parent.get(), where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return result_of(-1);
  if (S_ISDIR(st.st_mode)) return error::path_file_access;
  // Read-only by its mode bits is read-only for everyone, root too, as on
  // the system the batch files were written for.
  if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return error::path_file_access;
  return result_of(::unlinkat(parent.get(), where.name.c_str(), 0));
}

int PosixFolderCalls::rename(const std::string& from, const std::string& to) {
  const ParentAndName source = split_parent(from);
  const ParentAndName target = split_parent(to);
  const Descriptor source_folder(open_beneath(root_fd_, source.folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
  const Descriptor target_folder(open_beneath(root_fd_, target.folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!source_folder.valid() || !target_folder.valid()) return result_of(-1);
  // DOS refuses a rename onto an existing name; rename(2) would replace it.
  struct stat st {};
  // Links are not followed, so even a dangling one counts as an existing name.
  if (::fstatat(target_folder.get(), target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return error::path_file_access;
  }
  return result_of(::renameat(source_folder.get(), source.name.c_str(), target_folder.get(), target.name.c_str()));
}

int PosixFolderCalls::make_folder(const std::string& path) {
  const ParentAndName where = split_parent(path);
  const Descriptor parent(open_beneath(root_fd_, where.folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return result_of(-1);
  return result_of(::mkdirat(parent.get(), where.name.c_str(), 0777));
}

int PosixFolderCalls::remove_folder(const std::string& path) {
  const ParentAndName where = split_parent(path);
  const Descriptor parent(open_beneath(root_fd_, where.folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return result_of(-1);
  // AT_REMOVEDIR makes this an rmdir: a file or a folder that is not empty is refused.
  return result_of(::unlinkat(parent.get(), where.name.c_str(), AT_REMOVEDIR));
}

std::optional<std::uintmax_t> PosixFolderCalls::free_space(const std::string& folder) {
  const Descriptor found(open_beneath(root_fd_, folder, O_PATH | O_CLOEXEC));
  struct statvfs info {};
  if (!found.valid() || ::fstatvfs(found.get(), &info) != 0) return std::nullopt;
  // Blocks open to ordinary users times the block unit, widened before multiplying: 1000 blocks of
  // 4096 give 4096000 bytes.
  return static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace con
