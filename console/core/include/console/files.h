#pragma once
// Files, environment read-back and music strings: the pure rules behind the
// Console's file and music services (picture format, file names, the music
// string parser and its note timing).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace con {

// format_picture_number for pictures of n "#": right-aligned, "-" before the
// first digit, "%" in front when the field must grow.
std::string format_picture_number(std::string_view picture, double value);

// File names are upper-cased; an empty name or one with "*" or "?" gives
// error 64 (returned as nullopt with `error` set).
std::optional<std::string> dos_file_name(std::string_view name, int& error);

// The scratch file of environment read-back, as the file calls see its name.
inline constexpr std::string_view read_back_file_name = "TEMP.SET";

// Carries out `echo ... > NAME` through the file calls, as every command
// interpreter does it: the file is replaced whole, and a hand-off the disk
// could not take leaves it empty, never holding an earlier result.
CommandResult echo_to_file(FileSystem& files, const std::string& name, const std::string& bytes);

// ---- Music strings -----------------------------------------------------------

struct MusicState {
  int octave = 4;   // 0-6
  int length = 4;   // 1-64
  int tempo = 120;  // 32-255
  int shift = 3;    // articulation: 3 normal, 16 legato, 1 staccato
  bool background = false;
  std::int64_t whole_note() const { return 139825 / tempo; }  // W, in play ticks
  friend bool operator==(const MusicState&, const MusicState&) = default;
};

// One note or rest as the queue holds it: its tone part (divisor 0 for a rest)
// and the silent gap after it.
struct Note {
  std::uint32_t divisor = 0;
  PlayTicks tone{0};
  PlayTicks gap{0};
  friend bool operator==(const Note&, const Note&) = default;
};

// What a music string asks for: the notes to queue, in order, and the state
// after it. A bad string yields error 5 with the notes before the fault, which
// still sound.
struct MusicParse {
  std::vector<Note> notes;
  MusicState state;
  int error = 0;  // 0 or 5
};
MusicParse parse_music(std::string_view music, MusicState state);

// The tone divisor of note 0-11 (counted from C) in octave 0-6.
std::uint32_t note_divisor(int note, int octave);

}  // namespace con
