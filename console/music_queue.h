#pragma once
// The console's queue of notes waiting to sound (private to the Console).
#include "console/console.h"

struct con::Console::MusicQueue {};
