#include "beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace con {

namespace {

bool creates(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

long openat2_beneath(int root_fd, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(static_cast<unsigned>(flags));
  how.mode = creates(flags) ? mode : 0;  // a mode without creation is refused
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0;; ++attempt) {
    const long fd = ::syscall(SYS_openat2, root_fd, path, &how, sizeof how);
    // EAGAIN: a rename elsewhere raced the walk; it is safe to try again.
    if (fd >= 0 || (errno != EAGAIN && errno != EINTR) || attempt == 8) return fd;
  }
}

}  // namespace

int open_beneath(int root_fd, const std::string& path, int flags, mode_t mode) {
  const long fd = openat2_beneath(root_fd, path.empty() ? "." : path.c_str(), flags, mode);
  if (fd >= 0) return static_cast<int>(fd);
  if (errno == ENOSYS) return open_beneath_by_walk(root_fd, path, flags, mode);
  return -1;
}

int open_beneath_by_walk(int root_fd, const std::string& path, int flags, mode_t mode) {
  if (!path.empty() && path[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  Descriptor folder;
  int at = root_fd;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      errno = EXDEV;
      return -1;
    }
    if (slash == std::string::npos) {
      const int fd = ::openat(at, part.empty() ? "." : part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
      // With O_PATH a link opens as itself instead of being refused.
      struct stat st {};
      if (fd >= 0 && (flags & O_PATH) != 0 && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
        ::close(fd);
        errno = ELOOP;
        return -1;
      }
      return fd;
    }
    if (!part.empty() && part != ".") {
      Descriptor next(::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) return -1;
      folder = std::move(next);
      at = folder.get();
    }
    start = slash + 1;
  }
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ParentAndName split_parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace con
