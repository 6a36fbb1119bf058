#pragma once
// Where a failing statement stands in a program's source. Console operations
// take one as a defaulted last argument, so the fatal-error report can name the
// caller's line as its "pgm-ctr" without the programs writing it out.

namespace con {

struct Place {
  int line = 0;  // 0: not known, the report leaves out " at pgm-ctr:"

  // __builtin_LINE in a default argument is the caller's line (g++ and clang).
  static constexpr Place here(int line = __builtin_LINE()) { return Place{line}; }
};

}  // namespace con
