#include "console/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "beneath.h"
#include "console/fatal.h"
#include "console/files.h"
#include "error_numbers.h"
#include "write_all.h"

namespace con {

// ---- Unfinished files ----------------------------------------------------------------
//
// A new file that has a name but is not yet renamed into place is listed here,
// in static storage, so that an ending signal's handler can remove it (it may
// call only remove_unfinished_files). Normal exits remove it by unwinding.
namespace {

struct UnfinishedFile {
  std::atomic<bool> listed{false};
  int folder_fd = -1;
  std::array<char, 512> name{};
};
std::array<UnfinishedFile, 16> unfinished_files;

// Lists one name for as long as it lives. The name is listed before the file
// is created and unlisted after it is gone or renamed, so no moment leaves it
// unlisted; removing a name that is already gone does nothing.
class UnfinishedName {
 public:
  UnfinishedName() = default;
  UnfinishedName(const UnfinishedName&) = delete;
  UnfinishedName& operator=(const UnfinishedName&) = delete;
  ~UnfinishedName() { unlist(); }

  // False when the name is too long or every place is taken.
  bool list(int folder_fd, const std::string& name) {
    if (name.size() >= UnfinishedFile{}.name.size()) return false;
    for (UnfinishedFile& slot : unfinished_files) {
      if (slot.listed.load()) continue;
      slot.folder_fd = folder_fd;
      std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
      slot.listed.store(true);
      slot_ = &slot;
      return true;
    }
    return false;
  }
  void unlist() {
    if (slot_) slot_->listed.store(false);
    slot_ = nullptr;
  }

 private:
  UnfinishedFile* slot_ = nullptr;
};

}  // namespace

void remove_unfinished_files() noexcept {
  for (UnfinishedFile& slot : unfinished_files) {
    if (slot.listed.load()) ::unlinkat(slot.folder_fd, slot.name.data(), 0);
  }
}

namespace {

// ---- Plain reads and writes ------------------------------------------------------------

// Copies the whole content of `from` to `to`; false when the disk took only part.
bool copy_contents(int from, int to) {
  std::array<char, 4096> buffer;
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (write_all(to, std::string_view(buffer.data(), static_cast<size_t>(n))).bytes != static_cast<size_t>(n))
      return false;
    at += n;
  }
}

bool is_permission_refusal(int err) { return err == EACCES || err == EPERM; }

// The read-back's scratch file is rewritten at every read-back and read at
// once: it is not worth a flush to disk. Every other file is the adventure's.
bool worth_flushing(const std::string& name) { return name != read_back_file_name; }

// A hidden name beside `name` (a name in its folder), unique to this process
// and `serial`.
std::string hidden_name(const std::string& name, unsigned serial) {
  return "." + name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(serial);
}

// ---- Writing in place --------------------------------------------------------------------
//
// Where the folder refuses a new file or the rename (a read-only folder, a
// sticky folder and another user's file), the old file is cut to length 0 and
// written in place, as the DOS interpreter wrote it. What is given up there,
// and only there: a reader may see the file empty or half-written, and a
// hard-linked file changes under every one of its names.

// The old file opened for writing in place, or -1 with errno set. Only a
// regular file with a write bit qualifies; O_NOFOLLOW and O_NONBLOCK keep a
// planted link or FIFO from redirecting or hanging the open, and nothing is
// created.
int open_in_place(int folder_fd, const std::string& name) {
  const int fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || (opened.st_mode & 0222) == 0) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

class InPlaceOutputFile final : public OutputFile {
 public:
  InPlaceOutputFile(int fd, bool flush) : fd_(fd), flush_(flush) {}
  ~InPlaceOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  InPlaceOutputFile(const InPlaceOutputFile&) = delete;
  InPlaceOutputFile& operator=(const InPlaceOutputFile&) = delete;

  size_t write(std::string_view bytes) override { return write_all(fd_, bytes).bytes; }

  int commit() override {
    const int result = flush_ && ::fsync(fd_) != 0 ? error_number_for_errno(errno) : 0;
    ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
  bool flush_;
};

// ---- Replacing whole ---------------------------------------------------------------------
//
// The new file is written beside the old one, in the same folder, so the
// rename is atomic. Preferably it has no name at all until it is linked into
// place (O_TMPFILE), so no exit can leave it behind; where the file system
// cannot do that, it has a hidden name listed among the unfinished files.

// The file a new file is to replace: `name` in the folder `folder_fd`, which
// `folder` keeps open when it is not the file system's own.
struct ReplacingTarget {
  std::shared_ptr<const Descriptor> folder;
  int folder_fd;
  std::string name;
  bool flush;              // flushed to disk before it replaces the old file
  bool writable_in_place;  // an old regular file with a write bit, writable for us
};

class ReplacingOutputFile final : public OutputFile {
 public:
  // The new file is unnamed, or has the hidden name `hidden`, listed by
  // `listing`; an unnamed one takes `hidden` only for its rename.
  ReplacingOutputFile(ReplacingTarget target, int fd, bool named, std::string hidden,
                      std::unique_ptr<UnfinishedName> listing)
      : target_(std::move(target)), fd_(fd), named_(named), hidden_(std::move(hidden)), listing_(std::move(listing)) {}

  ~ReplacingOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (named_) ::unlinkat(target_.folder_fd, hidden_.c_str(), 0);
  }
  ReplacingOutputFile(const ReplacingOutputFile&) = delete;
  ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;

  size_t write(std::string_view bytes) override { return write_all(fd_, bytes).bytes; }

  int commit() override {
    // The adventure's file is on disk before it replaces the old one.
    if (target_.flush && ::fsync(fd_) != 0) return error_number_for_errno(errno);
    const int err = named_ ? rename_into_place() : link_into_place();
    if (err != 0 && is_permission_refusal(err) && target_.writable_in_place) return rewrite_in_place();
    if (err != 0) return error_number_for_errno(err);
    return 0;
  }

 private:
  // The unnamed file gets the name directly when it is free; otherwise a
  // hidden name, renamed over the old file at once.
  int link_into_place() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), target_.folder_fd, target_.name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
    UnfinishedName listing;
    if (!listing.list(target_.folder_fd, hidden_)) return ENAMETOOLONG;
    if (::linkat(AT_FDCWD, self.c_str(), target_.folder_fd, hidden_.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
    if (::renameat(target_.folder_fd, hidden_.c_str(), target_.folder_fd, target_.name.c_str()) == 0) return 0;
    const int err = errno;
    ::unlinkat(target_.folder_fd, hidden_.c_str(), 0);
    return err;
  }

  int rename_into_place() {
    if (::renameat(target_.folder_fd, hidden_.c_str(), target_.folder_fd, target_.name.c_str()) != 0) return errno;
    named_ = false;
    listing_->unlist();
    return 0;
  }

  int rewrite_in_place() {
    const int fd = open_in_place(target_.folder_fd, target_.name);
    if (fd < 0) return error_number_for_errno(errno);
    InPlaceOutputFile in_place(fd, target_.flush);
    if (!copy_contents(fd_, fd)) return error::disk_full;
    return in_place.commit();
  }

  ReplacingTarget target_;
  int fd_;
  bool named_;
  std::string hidden_;
  std::unique_ptr<UnfinishedName> listing_;
};

// The new file beside the target (unnamed when `unnamed`), or null with the
// refusal's errno in `err`. `serial` numbers the hidden names.
std::unique_ptr<OutputFile> create_new_file(const ReplacingTarget& target, mode_t mode, bool unnamed, unsigned& serial,
                                            int& err) {
  // The creation mask must not narrow an old file's mode.
  const auto with_mode = [&](int fd) {
    if (target.writable_in_place) ::fchmod(fd, mode);
    return fd;
  };
  err = 0;
  if (unnamed) {
    const int fd = ::openat(target.folder_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
      return std::make_unique<ReplacingOutputFile>(target, with_mode(fd), false, hidden_name(target.name, ++serial),
                                                   nullptr);
    }
    err = errno;
    // A file system without unnamed files (EOPNOTSUPP, or EISDIR from an
    // older kernel) gets a named one; any other refusal is the folder's.
    if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL) return nullptr;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string hidden = hidden_name(target.name, ++serial);
    auto listing = std::make_unique<UnfinishedName>();
    if (!listing->list(target.folder_fd, hidden)) {
      err = ENAMETOOLONG;
      return nullptr;
    }
    const int fd = ::openat(target.folder_fd, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return std::make_unique<ReplacingOutputFile>(target, with_mode(fd), true, hidden, std::move(listing));
    err = errno;
    if (err != EEXIST) return nullptr;
  }
  return nullptr;
}

// ---- Refusals ------------------------------------------------------------------------------

// A refusal as an error number.
int refusal(int err) { return error_number_for_errno(err); }

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  size_t read(char* buffer, size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return 0;
    }
  }

 private:
  int fd_;
};

}  // namespace

// ---- The file system ---------------------------------------------------------------------------

PosixFileSystem::PosixFileSystem(const std::filesystem::path& folder, NewFiles new_files) {
  folder_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Without a descriptor to spare the current folder is still reachable, so
  // an old hand-off there can still be removed.
  if (folder_fd_ < 0 && folder == ".") folder_fd_ = AT_FDCWD;
  // An unnamed file is linked into place through its /proc entry.
  unnamed_files_ = new_files == NewFiles::unnamed_where_possible && ::access("/proc/self/fd", X_OK) == 0;
}

PosixFileSystem::~PosixFileSystem() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

// The folder of a name with a folder part is opened below the file system's
// folder, so that no link leads a name out of it; a folder that is missing,
// or lies outside, is a path not found (76).
std::optional<PosixFileSystem::Place> PosixFileSystem::place_of(const std::string& name, int& error) const {
  const ParentAndName where = split_parent(name);
  Place place{nullptr, folder_fd_, where.name};
  if (!where.folder.empty()) {
    place.folder =
        std::make_shared<const Descriptor>(open_beneath(folder_fd_, where.folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder->valid()) {
      error = errno == EMFILE || errno == ENFILE ? error::too_many_files : error::path_not_found;
      return std::nullopt;
    }
    place.fd = place.folder->get();
  }
  error = 0;
  return place;
}

std::unique_ptr<InputFile> PosixFileSystem::open_input(const std::string& name, int& error) {
  // A link is followed only while it stays inside the folder.
  const int fd = open_beneath(folder_fd_, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    const auto place = place_of(name, error);
    if (place) error = refusal(err);
    return nullptr;
  }
  // A folder opens for reading here but is no file: refused, as for output.
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode)) {
    ::close(fd);
    error = error::path_file_access;
    return nullptr;
  }
  error = 0;
  return std::make_unique<PosixInputFile>(fd);
}

int PosixFileSystem::check_old_file(const Place& place, OldFile& old) const {
  struct stat found {};
  if (::fstatat(place.fd, place.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (S_ISDIR(found.st_mode)) return error::path_file_access;
  if (!S_ISREG(found.st_mode)) return 0;  // a link or the like is replaced by a plain file
  // A file with no write bit at all is read-only for everyone, root too, as a
  // read-only file is on the system the programs were made for; a rename
  // would ignore that, so it is checked here.
  if ((found.st_mode & 0222) == 0) return error::path_file_access;
  if (::faccessat(place.fd, place.name.c_str(), W_OK, AT_EACCESS) != 0) return error_number_for_errno(errno);
  old.exists = true;
  old.mode = found.st_mode & 07777;
  return 0;
}

std::unique_ptr<OutputFile> PosixFileSystem::open_output(const std::string& name, int& error) {
  const auto place = place_of(name, error);
  if (!place) return nullptr;
  OldFile old;
  error = check_old_file(*place, old);
  if (error != 0) return nullptr;
  const mode_t mode = old.exists ? old.mode : 0666;
  const ReplacingTarget target{place->folder, place->fd, place->name, worth_flushing(place->name), old.exists};

  int err = 0;
  if (auto file = create_new_file(target, mode, unnamed_files_, serial_, err)) return file;
  if (is_permission_refusal(err) && old.exists) {
    const int fd = open_in_place(place->fd, place->name);
    if (fd >= 0) return std::make_unique<InPlaceOutputFile>(fd, target.flush);
    err = errno;
  }
  error = refusal(err);
  return nullptr;
}

// The file is opened where it is, through a link that stays inside; only a
// regular file with a write bit is added to. Nothing is flushed: an append
// that a crash cuts short loses its own bytes, never the file's.
std::unique_ptr<OutputFile> PosixFileSystem::open_append(const std::string& name, int& error) {
  const auto place = place_of(name, error);
  if (!place) return nullptr;
  int fd = open_beneath(folder_fd_, name, O_RDWR | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = open_beneath(folder_fd_, name, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // Missing, and not as a dangling link: a new file.
    struct stat found {};
    if (err == ENOENT && ::fstatat(place->fd, place->name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
      return open_output(name, error);
    }
    error = err == ENOENT ? error::path_file_access : refusal(err);
    return nullptr;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || (opened.st_mode & 0222) == 0) {
    ::close(fd);
    error = error::path_file_access;
    return nullptr;
  }
  char last = 0;
  if (opened.st_size > 0 && ::pread(fd, &last, 1, opened.st_size - 1) == 1 && last == '\x1a') {
    (void)::ftruncate(fd, opened.st_size - 1);
  }
  error = 0;
  return std::make_unique<InPlaceOutputFile>(fd, false);
}

void PosixFileSystem::empty_existing(const std::string& name) {
  int error = 0;
  const auto place = place_of(name, error);
  OldFile old;
  if (!place || check_old_file(*place, old) != 0 || !old.exists) return;
  const int fd = open_in_place(place->fd, place->name);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  // Cutting takes a descriptor; removing takes none, and leaves no more of
  // the old result than cutting would.
  if (errno == EMFILE || errno == ENFILE) ::unlinkat(place->fd, place->name.c_str(), 0);
}

}  // namespace con
