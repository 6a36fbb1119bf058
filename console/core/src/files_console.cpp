// The Console's command line, sequential files and environment read-back.
#include <string>

#include "console/console.h"
#include "file_table.h"

namespace con {
namespace {

constexpr std::uint8_t end_of_file_mark = 26;
constexpr size_t max_field_length = 255;
constexpr int highest_file_number = 15;

// Fields are parted by spaces alone; a tab or line feed inside one is filler.
bool is_field_space(std::uint8_t b) { return b == ' '; }
bool is_field_filler(std::uint8_t b) { return b == '\t' || b == '\n'; }

}  // namespace

// ---- Command line -------------------------------------------------------------

std::string Console::command_line_text() {
  std::string tail = platform_.command_line_tail();
  const size_t first = tail.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : tail.substr(first);
}

double Console::number_from_text(std::string_view text) { return parse_number(text); }

// ---- Opening and closing --------------------------------------------------------

namespace {

// The checks both opens make before asking the system: the name (64), the
// file number (52) and whether it is already open (55).
std::string name_to_open(int file_number, bool number_in_use, std::string_view name, Place place) {
  int error = 0;
  auto dos_name = dos_file_name(name, error);
  if (!dos_name) throw FatalError{error, place};
  if (file_number < 1 || file_number > highest_file_number) throw FatalError{error::bad_file_number, place};
  if (number_in_use) throw FatalError{error::file_already_open, place};
  return *dos_name;
}

}  // namespace

void Console::open_input_file(int file_number, std::string_view name, Place place) {
  const std::string dos_name = name_to_open(file_number, files_->open.contains(file_number), name, place);
  int error = 0;
  auto input = platform_.files().open_input(dos_name, error);
  if (!input) throw FatalError{error, place};
  OpenFile& opened = files_->open[file_number];
  opened.input = std::move(input);
  opened.peek();  // the first 128 bytes are read at the open
}

void Console::open_output_file(int file_number, std::string_view name, Place place) {
  const std::string dos_name = name_to_open(file_number, files_->open.contains(file_number), name, place);
  int error = 0;
  auto output = platform_.files().open_output(dos_name, error);
  if (!output) throw FatalError{error, place};
  OpenFile& opened = files_->open[file_number];
  opened.for_output = true;
  opened.output = std::move(output);
}

void Console::close_all_files(Place place) {
  // Every file is closed even when one fails; the first failure is reported.
  int first_error = 0;
  for (auto& [number, open] : files_->open) {
    if (!open.for_output) continue;
    const int error = open.output->commit();
    if (first_error == 0) first_error = error;
  }
  files_->open.clear();
  if (first_error != 0) throw FatalError{first_error, place};
}

Console::OpenFile& Console::file(int file_number, bool for_output, Place place) {
  const auto found = files_->open.find(file_number);
  if (found == files_->open.end()) throw FatalError{error::bad_file_number, place};
  if (found->second.for_output != for_output) throw FatalError{error::bad_file_mode, place};
  return found->second;
}

// ---- Reading ------------------------------------------------------------------------

double Console::read_file_number(int file_number, Place place) {
  OpenFile& in = file(file_number, false, place);
  while (in.peek() && is_field_space(*in.peek())) in.take();
  if (!in.peek() || *in.peek() == end_of_file_mark) throw FatalError{error::input_past_end, place};

  std::string field;
  while (field.size() < max_field_length) {
    const auto b = in.peek();
    if (!b || *b == ',' || is_field_space(*b) || *b == '\r' || *b == end_of_file_mark) break;
    in.take();
    if (!is_field_filler(*b)) field.push_back(static_cast<char>(*b));
  }

  while (in.peek() && (is_field_space(*in.peek()) || is_field_filler(*in.peek()))) in.take();
  if (in.peek() == std::optional<std::uint8_t>(',')) {
    in.take();
  } else if (in.peek() == std::optional<std::uint8_t>('\r')) {
    in.take();
    if (in.peek() == std::optional<std::uint8_t>('\n')) in.take();
  }
  return parse_number(field);
}

// ---- Writing ----------------------------------------------------------------------------

void Console::write_file_text(int file_number, std::string_view text, Place place) {
  OpenFile& out = file(file_number, true, place);
  if (out.output->write(text) != text.size()) {
    // The new file is dropped at once: a full disk leaves the old file whole.
    files_->open.erase(file_number);
    throw FatalError{error::disk_full, place};
  }
}

void Console::end_file_line(int file_number, Place place) { write_file_text(file_number, "\r\n", place); }

// ---- Environment read-back ----------------------------------------------------------------

int16 Console::read_back_variable(std::string_view name, Place place) {
  // Only a TEMP.SET this echo wrote is read: after a failed echo it may hold
  // another variable's value, an earlier run's or someone else's.
  switch (run_command("echo %" + std::string(name) + "% > temp.set", place)) {
    case EchoOutcome::written: break;
    case EchoOutcome::not_written_whole: throw FatalError{error::input_past_end, place};
    case EchoOutcome::not_an_echo:
    case EchoOutcome::not_created: throw FatalError{error::file_not_found, place};
  }
  open_input_file(1, "temp.set", place);
  const int16 value = to_int16(read_file_number(1, place), place);
  close_all_files(place);
  return value;
}

}  // namespace con
