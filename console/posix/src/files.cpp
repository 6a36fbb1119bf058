#include "console/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>

#include "console/fatal.h"
#include "console/files.h"
#include "error_numbers.h"

namespace con {
namespace {

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }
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

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int folder_fd, int fd, std::string temp_name, std::string name)
      : folder_fd_(folder_fd), fd_(fd), temp_name_(std::move(temp_name)), name_(std::move(name)) {}

  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlinkat(folder_fd_, temp_name_.c_str(), 0);
  }

  size_t write(std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // ENOSPC, EFBIG (a file-size limit) or a zero write: the disk is full
      }
    }
    return done;
  }

  int commit() override {
    if (::close(fd_) != 0) {
      fd_ = -1;
      return error::disk_full;
    }
    fd_ = -1;
    if (::renameat(folder_fd_, temp_name_.c_str(), folder_fd_, name_.c_str()) != 0) {
      return error_number_for_errno(errno);
    }
    committed_ = true;
    return 0;
  }

 private:
  int folder_fd_;
  int fd_;
  std::string temp_name_;
  std::string name_;
  bool committed_ = false;
};

std::atomic<unsigned> temp_counter{0};

// A refusal as an error number; a name whose folder does not exist is a path
// not found (76), not a missing file.
int refusal(int folder_fd, const std::string& name, int err) {
  const size_t slash = name.rfind('/');
  if (err == ENOENT && slash != std::string::npos && slash > 0) {
    struct stat parent {};
    if (::fstatat(folder_fd, name.substr(0, slash).c_str(), &parent, 0) != 0) return error::path_not_found;
  }
  return error_number_for_errno(err);
}

}  // namespace

PosixFileSystem::PosixFileSystem(const std::filesystem::path& folder) {
  folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

PosixFileSystem::~PosixFileSystem() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

std::unique_ptr<InputFile> PosixFileSystem::open_input(const std::string& name, int& error) {
  const int fd = ::openat(folder_fd_, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = refusal(folder_fd_, name, errno);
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

std::unique_ptr<OutputFile> PosixFileSystem::open_output(const std::string& name, int& error) {
  // The old file must be writable for us: a read-only file is refused (75)
  // even though a rename would replace it.
  struct stat old {};
  mode_t mode = 0666;
  bool keep_mode = false;
  if (::fstatat(folder_fd_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(old.st_mode)) {
      error = error::path_file_access;
      return nullptr;
    }
    if (S_ISREG(old.st_mode)) {
      // A file with no write bit at all is read-only for everyone, root too,
      // as a read-only file is on the system the programs were made for.
      if ((old.st_mode & 0222) == 0) {
        error = error::path_file_access;
        return nullptr;
      }
      if (::faccessat(folder_fd_, name.c_str(), W_OK, AT_EACCESS) != 0) {
        error = error_number_for_errno(errno);
        return nullptr;
      }
      mode = old.st_mode & 07777;
      keep_mode = true;
    }
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The new file stands beside the old one, in the same folder, so the rename is atomic.
    const size_t base = name.rfind('/') + 1;  // 0 when there is no folder part
    std::string temp = name.substr(0, base) + "." + name.substr(base) + ".new-" + std::to_string(::getpid()) +
                       "-" + std::to_string(temp_counter.fetch_add(1));
    const int fd = ::openat(folder_fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = refusal(folder_fd_, name, errno);
      return nullptr;
    }
    if (keep_mode) ::fchmod(fd, mode);
    error = 0;
    return std::make_unique<PosixOutputFile>(folder_fd_, fd, std::move(temp), name);
  }
  error = error::path_file_access;
  return nullptr;
}

}  // namespace con
