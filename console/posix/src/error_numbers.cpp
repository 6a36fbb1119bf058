#include "error_numbers.h"

#include <cerrno>

#include "console/fatal.h"

namespace con {

// Each refusal of the system gives one fixed number of the report.
int error_number_for_errno(int err) {
  switch (err) {
    case ENOENT: return error::file_not_found;
    case ENOTDIR: return error::path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ELOOP: return error::path_file_access;
    case EMFILE:
    case ENFILE: return error::too_many_files;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return error::out_of_memory;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return error::disk_full;
    case EIO:
    case ENXIO:
    case ENODEV: return error::disk_not_ready;
    case ENAMETOOLONG: return error::bad_file_name;
    default: return error::path_file_access;
  }
}

}  // namespace con
