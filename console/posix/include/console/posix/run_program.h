#pragma once
// The one way a program starts on the real machine: builds the POSIX platform
// for the program's display mode, runs the episode over a console and returns
// the process's exit status. Each program's main.cpp is this one call.

#include <functional>

#include "console/console.h"
#include "console/platform.h"

namespace con {

int run_program(DisplayMode mode, int argc, char** argv, const std::function<void(Console&)>& episode);

}  // namespace con
