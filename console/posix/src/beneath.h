#pragma once
// Names opened below one folder and never outside it: the batch runner's
// drive C: is its folder and what lies below, so no symbolic link may lead a
// name out of it. A link that stays below is followed.

#include <sys/types.h>

#include <string>

namespace con {

// Opens `path` (relative, "/" between its parts, "" for the folder itself)
// below the folder `root_fd` with open(2)'s `flags`: -1 with errno set when a
// part of it is missing, or leads out of the folder (EXDEV, ELOOP).
int open_beneath(int root_fd, const std::string& path, int flags, mode_t mode = 0);

// The same by a walk over the parts that follows no link at all: where the
// system has no resolution below a folder (before Linux 5.6). For tests too.
int open_beneath_by_walk(int root_fd, const std::string& path, int flags, mode_t mode = 0);

// A descriptor closed when it goes; -1 (or AT_FDCWD) for none of its own.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Gives the descriptor up, to a call that closes it itself.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// `path` split at its last "/": the folder ("" for the root) and the name.
struct ParentAndName {
  std::string folder;
  std::string name;
};
ParentAndName split_parent(const std::string& path);

}  // namespace con
