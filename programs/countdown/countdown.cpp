#include "countdown/countdown.h"

#include "console/colours.h"

namespace countdown {

using con::add;
using con::div;
using con::mul;
using con::sub;

// ---- Main sequence ---------------------------------------------------------------

void run_countdown(con::Console& console) {
  CountdownState s;
  s.elapsed_minutes = con::to_int16(console.number_from_text(console.command_line_text()));

  s.sound_switch = console.read_back_variable("SND");
  s.minutes_left = console.read_back_variable("DIEM");
  s.hours_left = console.read_back_variable("DIEH");

  s.total_minutes = add(mul(60, s.hours_left), s.minutes_left);

  // A total of 0 or less is a clock that is not running: nothing is taken off.
  const bool clock_running = s.total_minutes > 0;
  s.remaining_minutes = clock_running ? sub(s.total_minutes, s.elapsed_minutes) : s.total_minutes;

  if (clock_running && s.remaining_minutes <= 0) {
    console.run_shell_command("quit timeover");
    console.end_program();
  }

  s.new_hours = div(s.remaining_minutes, 60);
  s.new_minutes = sub(s.remaining_minutes, mul(60, s.new_hours));
  if (s.new_hours != s.hours_left) announce_hours(console, s);
  write_time_batch(console, s);
  console.end_program();
}

// ---- The hour announcement ----------------------------------------------------------

// One word a second in light red, each after its chime when the switch is on.
void announce_hours(con::Console& console, const CountdownState& s) {
  const bool chimes = s.sound_switch == 1;
  console.set_colour(con::colour::light_red);
  console.print_text("");
  console.end_line();

  console.play_music("l12");
  if (chimes) console.play_music("g<<c");
  console.print_number(s.hours_left);
  console.wait_seconds(1);

  console.play_music("l12");
  if (chimes) console.play_music(">>g<<c");
  console.print_text("Ostrel ");
  console.wait_seconds(1);

  console.play_music("l12");
  if (chimes) console.play_music(">>g<<c");
  console.print_text("Hours ");
  console.wait_seconds(1);

  console.play_music("l12");
  if (chimes) console.play_music(">>g<<<c");
  console.print_text("Remain");
  console.wait_seconds(1);
}

// ---- The hand-off file -------------------------------------------------------------------

// Three lines, the last without a line end: "@echo off", "set DIEH=hh", "set DIEM=mm".
void write_time_batch(con::Console& console, const CountdownState& s) {
  console.open_output_file(1, "temp.bat");
  console.write_file_text(1, "@echo off");
  console.end_file_line(1);
  console.write_file_text(1, "set DIEH=");
  console.write_file_text(1, con::format_picture_number("##", s.new_hours));
  console.end_file_line(1);
  console.write_file_text(1, "set DIEM=");
  console.write_file_text(1, con::format_picture_number("##", s.new_minutes));
  console.close_all_files();
}

}  // namespace countdown
