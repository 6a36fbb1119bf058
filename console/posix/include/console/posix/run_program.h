#pragma once
// The one way a program starts on the real machine: standard descriptors
// 0-2 made sure of, the POSIX platform built for the program's display mode,
// the program run over a console, and the process's exit status returned;
// a failure outside the program's own steps is one plain line and status 70.
// Each program's main.cpp is one of these calls.

#include <functional>

#include "console/console.h"
#include "console/platform.h"

namespace con {

// What a program asks of the machine beyond its display mode.
struct ProgramOptions {
  // Ctrl-C is recorded and read as an interrupt instead of ending the
  // program (the batch runner's choice: it asks whether to end the batch).
  bool ctrl_c_recorded = false;
};

// An episode: the status is the console's (0, or 1 at the end of input).
int run_program(DisplayMode mode, int argc, char** argv, const std::function<void(Console&)>& episode);

// A program that reaches the rest of the machine (the batch runner): the
// status is the one it returns, or 1 when the input ended first.
int run_program(DisplayMode mode, int argc, char** argv, ProgramOptions options,
                const std::function<int(Console&, Platform&)>& program);

}  // namespace con
