#include "write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace con {

Written write_all(int fd, std::string_view bytes) noexcept {
  Written written;
  while (written.bytes < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written.bytes, bytes.size() - written.bytes);
    if (n > 0) {
      written.bytes += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else {
      // A full disk, a file-size limit, a lost terminal: the caller decides.
      written.error = n < 0 ? errno : EIO;
      break;
    }
  }
  return written;
}

}  // namespace con
