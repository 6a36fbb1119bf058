#pragma once
// The console's open files (private to the Console).
#include "console/console.h"

struct con::Console::FileTable {};
