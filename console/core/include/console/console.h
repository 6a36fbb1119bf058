#pragma once
// The console services every episode is built on: the colour text screen and
// its cursor, printing, line input, waits, random numbers, the command
// interpreter, files and music. One Console per program, over one Platform.
// Operations keep the names the adventure's programs were written with.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/ansi_sys.h"
#include "console/fatal.h"
#include "console/files.h"
#include "console/input.h"
#include "console/int16.h"
#include "console/place.h"
#include "console/platform.h"
#include "console/screen.h"

namespace con {

class Console;
namespace testing {
// Tests put the generator in a chosen state; nothing else may.
void set_random_state(Console& console, std::uint32_t state);
}  // namespace testing

class Console {
 public:
  Console(Platform& platform, DisplayMode mode);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // ---- Screen ---------------------------------------------------------------
  void clear_screen();
  // An omitted value keeps the current one; row 1-25, column 1-80, else error 5.
  void move_cursor(std::optional<int> row, std::optional<int> column, Place place = Place::here());
  // Foreground 0-31 (16 and up blink), background 0-15 (kept mod 8), border 0-15.
  void set_colour(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                  std::optional<int> border = std::nullopt, Place place = Place::here());
  void print_text(std::string_view text);
  void print_number(double value, Place place = Place::here());
  void next_print_zone();
  void end_line();
  [[noreturn]] void end_program();
  // DOS's own console output, as the batch runner writes: the teletype's
  // rules and ANSI.SYS sequences (ansi_sys.h), BEL a beep, scrolling by the
  // display mode's rule.
  DosOutputEffects write_dos_output(std::string_view bytes);
  // Someone else drew on the terminal (a program the batch runner started):
  // the model starts over blank in the start colours, the cursor at
  // `cursor`; the colour for new text is kept.
  void start_over_at(Cursor cursor);
  // cmd.exe's COLOR: every cell of rows first_row-25 takes `attribute` (its
  // glyph kept), and so does the text written from now on.
  void recolour_screen(std::uint8_t attribute, int first_row);

  // ---- Keyboard, time, random numbers, shell --------------------------------------
  std::string read_line();
  float read_number();
  void wait_seconds(float seconds, Place place = Place::here());
  void seed_random_from_clock();
  double random_fraction();
  void run_shell_command(std::string_view command, Place place = Place::here());

  // ---- Command line, files, environment read-back, music -------------------------
  std::string command_line_text();
  double number_from_text(std::string_view text);
  void open_input_file(int file_number, std::string_view name, Place place = Place::here());
  void open_output_file(int file_number, std::string_view name, Place place = Place::here());
  double read_file_number(int file_number, Place place = Place::here());
  void write_file_text(int file_number, std::string_view text, Place place = Place::here());
  void end_file_line(int file_number, Place place = Place::here());
  void close_all_files(Place place = Place::here());
  int16 read_back_variable(std::string_view name, Place place = Place::here());
  void play_music(std::string_view music, Place place = Place::here());

  // ---- State, for the program's tests --------------------------------------------
  const ScreenModel& screen() const { return model_; }
  Cursor cursor() const { return cursor_; }
  std::uint8_t current_attribute() const { return attribute_; }
  std::uint32_t random_state() const { return random_.state; }
  const MusicState& music_state() const { return music_; }

 private:
  friend void testing::set_random_state(Console& console, std::uint32_t state);
  friend int run_episode(Console& console, const std::function<void(Console&)>& episode);
  // The ways out, taken only by run_episode: the fatal-error report (colour 7,
  // end_line, "Error N" and " at pgm-ctr: P"), and the end itself, which waits
  // for background music, silences it and shows the final screen.
  void show_fatal_report(const FatalError& error);
  void finish();
  void present();
  void write(std::string_view chars);  // one write of the writing rule
  void write_char(std::uint8_t ch, bool last_of_write);
  int last_wrapping_row() const;
  void scroll_onto_bottom_row();  // the window scrolls; cursor to its bottom row, column 1
  // run_shell_command, telling what became of an echo into a file.
  EchoOutcome run_command(std::string_view command, Place place);
  void step_back();                                   // read_line's erase of one cell
  std::string read_typed_line();                      // read_line's keys up to Enter, echoed
  bool edit_typed_line(std::string& typed, Key key);  // one key's edit; false when nothing changed
  // Music (with the file services): the end waits for background music, a
  // shell command and the end stop it.
  void wait_for_music_to_end();
  void stop_music();
  void queue_note(const Note& note);
  void beep();  // the PC's beep, waited for
  struct OpenFile;
  OpenFile& file(int file_number, bool for_output, Place place);

  Platform& platform_;
  DisplayMode mode_;
  ScreenModel model_;
  Cursor cursor_;
  std::uint8_t attribute_ = default_attribute;
  RandomGenerator random_;
  MusicState music_;
  struct MusicQueue;
  std::unique_ptr<MusicQueue> queue_;
  struct FileTable;
  std::unique_ptr<FileTable> files_;
  AnsiSys ansi_;
};

// Runs one episode's logic over a console and turns its way out into the
// process's exit status: 0 after end_program or a fatal error (whose report is
// shown first), 1 when the input ended while a line was wanted.
int run_episode(Console& console, const std::function<void(Console&)>& episode);

}  // namespace con
