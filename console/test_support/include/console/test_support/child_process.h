#pragma once
// A step run in a child process under limits a test cannot put on itself:
// another user's rights, or a file-size limit that makes the disk full.

#include <functional>
#include <optional>

namespace con::testing {

// How a child process runs a step: as the unprivileged user nobody (when the
// tests run as root), with a file-size limit in bytes (a full disk), and with
// a descriptor limit that leaves no descriptor free (`ulimit -n`).
struct ChildLimits {
  bool unprivileged = false;
  std::optional<unsigned long> file_size_limit;
  bool no_free_descriptor = false;
};
inline constexpr unsigned nobody = 65534;

// Runs `work` in a child process under `limits` and returns its result (0-254),
// or -1 when the child could not take the limits or died.
int result_in_child(const std::function<int()>& work, ChildLimits limits);
// The error number `step` ends with in such a child (see fatal_number).
int fatal_number_in_child(const std::function<void()>& step, ChildLimits limits);

}  // namespace con::testing
