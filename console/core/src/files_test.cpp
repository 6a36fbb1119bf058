// The pure rules of the file and music services: picture format, file names
// and the music string parser with its note timing.
#include "console/files.h"

#include <gtest/gtest.h>

#include "console/fatal.h"

namespace con {
namespace {

// ---- Picture format -------------------------------------------------------------

TEST(PictureFormat, RightAlignsAndMarksOverflowWithPercent) {
  struct Case {
    const char* picture;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"##", 0, " 0"},
      {"##", 9, " 9"},
      {"##", 5, " 5"},
      {"##", 10, "10"},
      {"##", 59, "59"},
      {"##", 99, "99"},
      {"##", -1, "-1"},
      {"##", -9, "-9"},
      {"##", 100, "%100"},
      {"##", -10, "%-10"},
      {"##", -12, "%-12"},
      {"##", 125, "%125"},
      {"##", -0.0, " 0"},
      {"###", 7, "  7"},
      {"###", -42, "-42"},
      {"#", 10, "%10"},
      {"####", -32768, "%-32768"},
      // Beyond any machine integer the digits are still all there.
      {"##", 1e20, "%100000000000000000000"},
      {"##", -1e19, "%-10000000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_picture_number(c.picture, c.value), c.text) << c.picture << " " << c.value;
  }
}

// ---- File names --------------------------------------------------------------------

TEST(FileNames, AreUpperCasedAndRefusedWhenEmptyOrWild) {
  int error = -1;
  EXPECT_EQ(dos_file_name("temp.set", error), std::optional<std::string>("TEMP.SET"));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dos_file_name("Temp-1.Bat", error), std::optional<std::string>("TEMP-1.BAT"));
  for (std::string_view bad :
       {std::string_view(""), std::string_view("*.bat"), std::string_view("temp.?at"), std::string_view("a\0b", 3)}) {
    error = 0;
    EXPECT_EQ(dos_file_name(bad, error), std::nullopt) << bad;
    EXPECT_EQ(error, error::bad_file_name) << bad;
  }
}

// ---- Music strings --------------------------------------------------------------------

struct MusicCase {
  const char* music;
  int octave_before;
  std::vector<Note> notes;
  int octave_after;
  int error;
};

Note n(std::uint32_t divisor, int tone, int gap) { return Note{divisor, PlayTicks(tone), PlayTicks(gap)}; }

TEST(MusicStrings, GiveTheirNotesAndTheOctaveAfter) {
  // Tempo 120: W = 1165 play ticks; length 4 is 291 (255 + 36), length 12 is 97 (85 + 12).
  const MusicCase cases[] = {
      {"l12", 4, {}, 4, 0},
      {"l12g<<c", 4, {n(753, 85, 12), n(4519, 85, 12)}, 2, 0},
      {"l12>>g<<c", 2, {n(753, 85, 12), n(4519, 85, 12)}, 2, 0},
      {"l12>>g<<<c", 2, {n(753, 85, 12), n(9039, 85, 12)}, 1, 0},
      {">>>>>>", 4, {}, 6, 0},
      {"<<<<<", 4, {}, 0, 0},
      {"c", 4, {n(1129, 255, 36)}, 4, 0},
      {"C", 4, {n(1129, 255, 36)}, 4, 0},
      {"c#", 4, {n(1063, 255, 36)}, 4, 0},
      {"c+", 4, {n(1063, 255, 36)}, 4, 0},
      {"d-", 4, {n(1063, 255, 36)}, 4, 0},
      {"b-", 0, {n(10220, 255, 36)}, 0, 0},
      {"a8", 4, {n(677, 127, 18)}, 4, 0},
      {"a8.", 4, {n(677, 190, 27)}, 4, 0},   // 145 + 72
      {"a4..", 4, {n(677, 445, 63)}, 4, 0},  // 291 + 145 + 72
      {"ms c", 4, {n(1129, 146, 145)}, 4, 0},
      {"ml c", 4, {n(1129, 291, 0)}, 4, 0},
      {"ms mn c", 4, {n(1129, 255, 36)}, 4, 0},
      {"t255 c", 4, {n(1129, 120, 17)}, 4, 0},  // W = 548
      {"t32 c", 4, {n(1129, 956, 136)}, 4, 0},  // W = 4369
      {"o0b", 4, {n(9642, 255, 36)}, 0, 0},
      {"o6c", 4, {n(282, 255, 36)}, 6, 0},
      {"n0", 4, {n(0, 255, 36)}, 4, 0},
      {"n1 n49 n84", 2, {n(18078, 255, 36), n(1129, 255, 36), n(150, 255, 36)}, 2, 0},
      {"p8", 4, {n(0, 127, 18)}, 4, 0},
      {"l12 p", 4, {n(0, 85, 12)}, 4, 0},
      {" c,\td;\ne ", 4, {n(1129, 255, 36), n(1004, 255, 36), n(903, 255, 36)}, 4, 0},
      {"mbc mfc", 4, {n(1129, 255, 36), n(1129, 255, 36)}, 4, 0},
      // Bad strings: error 5, with the notes before the fault.
      {"o7", 4, {}, 4, 5},
      {"l0", 4, {}, 4, 5},
      {"l65", 4, {}, 4, 5},
      {"l", 4, {}, 4, 5},
      {"t31", 4, {}, 4, 5},
      {"t256", 4, {}, 4, 5},
      {"e#", 4, {}, 4, 5},
      {"b+", 4, {}, 4, 5},
      {"c-", 4, {}, 4, 5},
      {"f-", 4, {}, 4, 5},
      {"c0", 4, {}, 4, 5},
      {"c65", 4, {}, 4, 5},
      {"n85", 4, {}, 4, 5},
      {"p0", 4, {}, 4, 5},
      {"mx", 4, {}, 4, 5},
      {"m", 4, {}, 4, 5},
      {"z", 4, {}, 4, 5},
      {"cd<z e", 4, {n(1129, 255, 36), n(1004, 255, 36)}, 3, 5},
  };
  for (const MusicCase& c : cases) {
    MusicState before;
    before.octave = c.octave_before;
    const MusicParse got = parse_music(c.music, before);
    EXPECT_EQ(got.error, c.error) << c.music;
    EXPECT_EQ(got.notes, c.notes) << c.music;
    EXPECT_EQ(got.state.octave, c.octave_after) << c.music;
  }
}

TEST(MusicStrings, KeepTheirSettingsForTheNextString) {
  MusicState state;
  state = parse_music("l12 t60 ms mb", state).state;
  EXPECT_EQ(state.length, 12);
  EXPECT_EQ(state.tempo, 60);
  EXPECT_EQ(state.whole_note(), 2330);
  EXPECT_EQ(state.shift, 1);
  EXPECT_TRUE(state.background);
  const MusicParse next = parse_music("c", state);
  EXPECT_EQ(next.notes, std::vector<Note>{n(1129, 97, 97)});  // 2330 / 12 = 194, half and half
}

TEST(NoteDivisors, HalveEachOctaveUp) {
  EXPECT_EQ(note_divisor(9, 0), 10847u);  // A of octave 0, 110 Hz
  EXPECT_EQ(note_divisor(7, 4), 753u);
  EXPECT_EQ(note_divisor(0, 2), 4519u);
  EXPECT_EQ(note_divisor(0, 1), 9039u);
}

}  // namespace
}  // namespace con
