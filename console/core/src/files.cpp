#include "console/files.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/ascii.h"
#include "console/dos_command.h"
#include "console/fatal.h"

namespace con {

// ---- Picture format ----------------------------------------------------------

std::string format_picture_number(std::string_view picture, double value) {
  size_t width = 0;
  for (char c : picture) width += (c == '#') ? 1 : 0;
  if (!std::isfinite(value)) return "%";
  // The picture has no places after a point, so the value is shown rounded.
  const double rounded = std::nearbyint(value) + 0.0;  // + 0.0 turns -0 into 0
  // Printed from the double itself: no integer type holds every such value.
  char buffer[320];
  std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  const std::string digits = buffer;
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

// ---- File names ----------------------------------------------------------------

std::optional<std::string> dos_file_name(std::string_view name, int& error) {
  // NUL is refused too: no system call could take it.
  if (name.empty() || name.find_first_of(std::string_view("*?\0", 3)) != std::string_view::npos) {
    error = error::bad_file_name;
    return std::nullopt;
  }
  error = 0;
  return ascii_upper(name);
}

// ---- Music strings -------------------------------------------------------------------

namespace {

constexpr std::array<std::uint32_t, 12> base_divisors = {18078, 17016, 16070, 15225, 14463, 13559,
                                                         12761, 12052, 11418, 10847, 10220, 9642};

// Reads a music string left to right; every command either changes the state
// or appends one note.
class MusicReader {
 public:
  MusicReader(std::string_view music, MusicState state) : text_(music) { result_.state = state; }

  MusicParse read() {
    while (result_.error == 0 && skip_separators()) {
      if (!command()) result_.error = error::illegal_function_call;
    }
    return result_;
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Skips blanks, tabs, line feeds, "," and ";"; false at the end of the string.
  bool skip_separators() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != ',' && c != ';') return true;
      ++pos_;
    }
    return false;
  }

  bool at(char c) const { return pos_ < text_.size() && ascii_upper(text_[pos_]) == c; }

  // A decimal number directly at the read position; nullopt when there is none.
  // Long digit runs saturate, so they are simply out of range.
  std::optional<long> number() {
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) return std::nullopt;
    long value = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      value = std::min(value * 10 + (text_[pos_] - '0'), 100000L);
      ++pos_;
    }
    return value;
  }

  std::optional<long> number_in(long low, long high) {
    const auto n = number();
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
  }

  bool command() {
    const char c = ascii_upper(text_[pos_++]);
    MusicState& s = result_.state;
    switch (c) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': return note(c);
      case 'L': {
        const auto n = number_in(1, 64);
        if (n) s.length = static_cast<int>(*n);
        return n.has_value();
      }
      case 'O': {
        const auto n = number_in(0, 6);
        if (n) s.octave = static_cast<int>(*n);
        return n.has_value();
      }
      case 'T': {
        const auto n = number_in(32, 255);
        if (n) s.tempo = static_cast<int>(*n);
        return n.has_value();
      }
      case '>': s.octave = std::min(s.octave + 1, 6); return true;
      case '<': s.octave = std::max(s.octave - 1, 0); return true;
      case 'N': {
        const auto n = number_in(0, 84);
        if (!n) return false;
        if (*n == 0) {
          queue(0, s.length, 0);
        } else {
          const int octave = static_cast<int>((*n - 1) / 12);
          queue(note_divisor(static_cast<int>((*n - 1) % 12), octave), s.length, 0);
        }
        return true;
      }
      case 'P': {
        long n = s.length;
        if (pos_ < text_.size() && is_digit(text_[pos_])) {
          const auto given = number_in(1, 64);
          if (!given) return false;
          n = *given;
        }
        queue(0, n, 0);
        return true;
      }
      case 'M': return mode();
      default: return false;
    }
  }

  bool mode() {
    if (pos_ >= text_.size()) return false;
    MusicState& s = result_.state;
    switch (ascii_upper(text_[pos_++])) {
      case 'F': s.background = false; return true;
      case 'B': s.background = true; return true;
      case 'N': s.shift = 3; return true;
      case 'L': s.shift = 16; return true;
      case 'S': s.shift = 1; return true;
      default: return false;
    }
  }

  bool note(char letter) {
    static constexpr std::array<int, 7> from_c = {9, 11, 0, 2, 4, 5, 7};  // A..G
    int index = from_c[static_cast<size_t>(letter - 'A')];
    if (at('#') || at('+')) {
      if (letter == 'E' || letter == 'B') return false;
      ++index;
      ++pos_;
    } else if (at('-')) {
      if (letter == 'C' || letter == 'F') return false;
      --index;
      ++pos_;
    }
    long length = result_.state.length;
    if (pos_ < text_.size() && is_digit(text_[pos_])) {
      const auto given = number_in(1, 64);
      if (!given) return false;
      length = *given;
    }
    int dots = 0;
    while (at('.')) {
      ++dots;
      ++pos_;
    }
    queue(note_divisor(index, result_.state.octave), length, dots);
    return true;
  }

  void queue(std::uint32_t divisor, long length, int dots) {
    const MusicState& s = result_.state;
    std::int64_t duration = s.whole_note() / length;
    std::int64_t addition = duration;
    for (int i = 0; i < dots; ++i) {
      addition /= 2;
      duration += addition;
    }
    const std::int64_t gap = s.shift >= 63 ? 0 : (duration >> s.shift);
    result_.notes.push_back(Note{divisor, PlayTicks(duration - gap), PlayTicks(gap)});
  }

  std::string_view text_;
  size_t pos_ = 0;
  MusicParse result_;
};

}  // namespace

std::uint32_t note_divisor(int note, int octave) { return base_divisors[static_cast<size_t>(note)] >> octave; }

MusicParse parse_music(std::string_view music, MusicState state) { return MusicReader(music, state).read(); }

// ---- Echo to a file -------------------------------------------------------------

// What goes wrong here is the interpreter's own affair: it says so and the
// program carries on; the outcome tells a read-back whether the file is its own.
// Whatever keeps the new file from being written (a full disk, no descriptor
// left), an old one is cut where it can be, so it never passes for this one's;
// a file refused for its own sake (read-only) is left as it is.
CommandResult echo_to_file(FileSystem& files, const std::string& name, const std::string& bytes) {
  CommandResult not_created{0, EchoOutcome::not_created, std::string(file_creation_error)};
  CommandResult not_whole{0, EchoOutcome::not_written_whole, std::string(insufficient_disk_space)};
  int error = 0;
  std::unique_ptr<OutputFile> file = files.open_output(name, error);
  if (!file) {
    files.empty_existing(name);
    return not_created;
  }
  if (file->write(bytes) != bytes.size()) {
    file.reset();
    files.empty_existing(name);
    return not_whole;
  }
  const int committed = file->commit();
  if (committed == 0) return CommandResult{0, EchoOutcome::written, {}};
  file.reset();
  if (committed != error::disk_full) return not_created;
  files.empty_existing(name);
  return not_whole;
}

}  // namespace con
