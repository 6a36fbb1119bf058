#pragma once
// The adventure's clock: takes the elapsed minutes off the time left in DIEH
// and DIEM, announces a change of the hour count (with a chime when SND is 1)
// and writes TEMP.BAT with the new time, or runs "quit timeover" when time is up.
#include "console/console.h"

namespace countdown {

// The program's variables, all 16-bit whole numbers, 0 at start.
struct CountdownState {
  con::int16 elapsed_minutes = 0;    // the number on the command line
  con::int16 sound_switch = 0;       // SND; the chimes sound only when it is 1
  con::int16 minutes_left = 0;       // DIEM
  con::int16 hours_left = 0;         // DIEH; also the number the announcement shows
  con::int16 total_minutes = 0;      // 60 x hours_left + minutes_left
  con::int16 remaining_minutes = 0;  // minutes left after this step
  con::int16 new_hours = 0;          // remaining_minutes / 60, toward zero
  con::int16 new_minutes = 0;        // remaining_minutes - 60 x new_hours
};

// The whole episode over a console; it ends by end_program or a fatal error.
void run_countdown(con::Console& console);

// The steps of the main sequence.
void announce_hours(con::Console& console, const CountdownState& state);
void write_time_batch(con::Console& console, const CountdownState& state);

}  // namespace countdown
