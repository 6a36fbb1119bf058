#pragma once
// The three ways out of a program's logic. They unwind to run_episode (in
// console.h), which shows a fatal error's report and gives the terminal back;
// nothing deep inside calls exit.

#include "console/place.h"

namespace con {

// A fatal error; run_episode shows "Error 5" (and " at pgm-ctr: N" when the
// place is known) and ends the program as end_program does.
struct FatalError {
  int number;
  Place place;
};

// end_program: the program ended normally, exit code 0.
struct ProgramEnded {};

// A line was wanted and standard input has ended: exit status 1, no hand-off.
struct InputEnded {};

// Error numbers of the report.
namespace error {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int division_by_zero = 11;
inline constexpr int bad_file_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int file_already_open = 55;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int disk_not_ready = 71;
inline constexpr int path_file_access = 75;
inline constexpr int path_not_found = 76;
}  // namespace error

}  // namespace con
