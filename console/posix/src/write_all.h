#pragma once
// Writing a whole buffer to a descriptor: the one loop for EINTR, short
// writes and a non-blocking descriptor that is full for now. Only write(2)
// and poll(2), so an ending signal's handler may use it too.

#include <cstddef>
#include <string_view>

namespace con {

struct Written {
  size_t bytes = 0;  // how many were written, all of them unless `error`
  int error = 0;     // the errno that stopped it (EIO for a write of nothing), else 0
};

Written write_all(int fd, std::string_view bytes) noexcept;

}  // namespace con
