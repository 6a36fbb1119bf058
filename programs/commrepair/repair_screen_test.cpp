// The repair screen drawn from a chosen state: the readings, the open board's
// box and chip labels, and the lines of each menu as the chips change them.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "commrepair/repair.h"
#include "commrepair/repair_test_support.h"

namespace commrepair {
namespace {

using testing::foreground_at;
using testing::row_of;

const std::string margin(14, ' ');
const std::string side = margin + "\xDD" + std::string(41, ' ') + "\xDD";

// A side row of the box with a chip label written into it.
std::string side_with(const std::string& label, int column) {
  std::string row = side;
  row.replace(static_cast<size_t>(column - 1), label.size(), label);
  return row;
}

class RepairScreen : public ::testing::Test {
 protected:
  const con::ScreenModel& draw(const RepairState& state) {
    draw_repair_screen(console, state);
    return console.screen();
  }

  con::testing::TestPlatform platform;
  con::Console console{platform, con::DisplayMode::full_screen(25)};
};

// ---- Readings -------------------------------------------------------------------

struct ReadingsCase {
  int16 transition, polarisation, instability;
  std::string row3, row4, row5;
};

TEST_F(RepairScreen, ReadingsStandAtColumnTwentyInLightRed) {
  const std::string indent(19, ' ');
  const ReadingsCase cases[] = {
      {0, 5, 7, "Current Tachyon Transition is 0", "Current Photon Polarisation is 5 %",
       "Current Subspatial Instability is 7"},
      {5, 100, 0, "Current Tachyon Transition is 5", "Current Photon Polarisation is 100 %",
       "Current Subspatial Instability is 0"},
      {7, 600, 26, "Current Tachyon Transition is 7", "Current Photon Polarisation is 600 %",
       "Current Subspatial Instability is 26"},
      // Overcompensation shows the size, never a minus sign.
      {1, 20, -3, "Current Tachyon Transition is 1", "Current Photon Polarisation is 20 %",
       "Subspace Stabiliser is currently overcompensating by 3"},
      {4, 25, -1, "Current Tachyon Transition is 4", "Current Photon Polarisation is 25 %",
       "Subspace Stabiliser is currently overcompensating by 1"},
      {2, 120, -11, "Current Tachyon Transition is 2", "Current Photon Polarisation is 120 %",
       "Subspace Stabiliser is currently overcompensating by 11"},
  };
  for (const ReadingsCase& c : cases) {
    RepairState s;
    s.tachyon_transition = c.transition;
    s.photon_polarisation = c.polarisation;
    s.subspatial_instability = c.instability;
    const con::ScreenModel& screen = draw(s);
    SCOPED_TRACE(c.row5);
    EXPECT_EQ(row_of(screen, 3), indent + c.row3);
    EXPECT_EQ(row_of(screen, 4), indent + c.row4);
    EXPECT_EQ(row_of(screen, 5), indent + c.row5);
    // Rows 3 and 5 end with the number text's trailing blank, written in the
    // same colour; row 4 ends with the per cent sign.
    for (int row = 3; row <= 5; ++row) {
      const int last = static_cast<int>(row_of(screen, row).size()) + (row == 4 ? 0 : 1);
      for (int column = 20; column <= last; ++column) EXPECT_EQ(foreground_at(screen, row, column), 12) << row;
    }
    EXPECT_EQ(row_of(screen, 1), "");
    EXPECT_EQ(row_of(screen, 2), "");
    EXPECT_EQ(row_of(screen, 6), "");
  }
}

TEST_F(RepairScreen, MainMenuHasNoBoxAndLeavesThePromptOnRowTwentyOne) {
  RepairState s;
  s.subspatial_instability = 4;
  const con::ScreenModel& screen = draw(s);
  for (int row = 7; row <= 16; ++row) EXPECT_EQ(row_of(screen, row), "") << row;
  const std::vector<std::string> menu = {"1) FIX TACHYON BOARD.", "2) FIX PHOTON BOARD.", "3) FIX SUBSPACE BOARD.",
                                         "4) POWER UP COMMUNICATOR."};
  for (size_t i = 0; i < menu.size(); ++i) {
    const int row = 17 + static_cast<int>(i);
    EXPECT_EQ(row_of(screen, row), menu[i]);
    EXPECT_EQ(foreground_at(screen, row, 1), 2);
  }
  for (int row = 21; row <= 25; ++row) EXPECT_EQ(row_of(screen, row), "") << row;
  EXPECT_EQ(console.cursor(), (con::Cursor{21, 1}));
  EXPECT_EQ(con::Attribute::foreground(console.current_attribute()), 2);
}

TEST_F(RepairScreen, ClearsWhatWasThereBefore) {
  console.move_cursor(25, 1);
  console.print_text(std::string(80, '.'));
  console.move_cursor(8, 30);
  console.print_text("left over");
  const con::ScreenModel& screen = draw(RepairState{});
  EXPECT_EQ(row_of(screen, 25), "");
  EXPECT_EQ(row_of(screen, 8), "");
}

// ---- Board box -------------------------------------------------------------------

TEST_F(RepairScreen, BoardBoxHasItsTitleAndSidesInColumnsFifteenAndFiftySeven) {
  const std::map<int16, std::string> tops = {
      {tachyon_menu, margin + "/------------- TACHYON BOARD -------------\\"},
      {photon_menu, margin + "/-------------- PHOTON BOARD -------------\\"},
      {subspace_menu, margin + "/------------- SUBSPACE BOARD ------------\\"},
  };
  for (const auto& [menu, top] : tops) {
    RepairState s;
    s.current_menu = menu;
    const con::ScreenModel& screen = draw(s);
    SCOPED_TRACE(top);
    ASSERT_EQ(top.size(), 57u);
    EXPECT_EQ(screen.row_text(7).substr(0, 57), top);
    EXPECT_EQ(screen.at(7, 15).ch, '/');
    EXPECT_EQ(screen.at(7, 57).ch, '\\');
    for (int row = 8; row <= 14; ++row) EXPECT_EQ(row_of(screen, row), side) << row;
    EXPECT_EQ(row_of(screen, 15), margin + "\\" + std::string(41, '-') + "/");
    for (int row = 7; row <= 15; ++row) {
      EXPECT_EQ(foreground_at(screen, row, 15), 7);
      EXPECT_EQ(foreground_at(screen, row, 57), 7);
    }
    EXPECT_EQ(row_of(screen, 6), "");
    EXPECT_EQ(row_of(screen, 16), "");
  }
}

// ---- Chip labels and menu lines ---------------------------------------------------------

struct BoardCase {
  const char* name;
  RepairState state;
  std::vector<std::string> menu;    // rows 17 on
  std::vector<std::string> labels;  // rows 9, 11 and 13; "" for an empty socket
  int label_column;
};

RepairState board(int16 menu, std::vector<int16> values) {
  RepairState s;
  s.current_menu = menu;
  if (menu == tachyon_menu) {
    s.small_tachyon_chip = values[0];
    s.medium_tachyon_chip = values[1];
    s.large_tachyon_chip = values[2];
  } else if (menu == photon_menu) {
    s.square_photon_chip = values[0];
    s.pentangular_photon_chip = values[1];
    s.hexagonal_photon_chip = values[2];
  } else {
    s.nonary_subspace_chip = values[0];
    s.tertiary_subspace_chip = values[1];
    s.primary_subspace_chip = values[2];
  }
  return s;
}

TEST_F(RepairScreen, EachBoardShowsItsFittedChipsAndTheMenuLinesForTheirStates) {
  const BoardCase cases[] = {
      {"tachyon all out",
       board(tachyon_menu, {0, 0, 0}),
       {"0) RETURN TO MAIN MENU.", "1) ADD A SMALL TACHYON CHIP.", "2) ADD A MEDIUM TACHYON CHIP.",
        "3) ADD A LARGE TACHYON CHIP."},
       {"", "", ""},
       27},
      {"tachyon all fitted",
       board(tachyon_menu, {1, 2, 4}),
       {"0) RETURN TO MAIN MENU.", "1) REMOVE THE SMALL TACHYON CHIP.", "2) REMOVE THE MEDIUM TACHYON CHIP.",
        "3) REMOVE THE LARGE TACHYON CHIP."},
       {"SMALL TACHYON CHIP", "MEDIUM TACHYON CHIP", "LARGE TACHYON CHIP"},
       27},
      {"tachyon medium only",
       board(tachyon_menu, {0, 2, 0}),
       {"0) RETURN TO MAIN MENU.", "1) ADD A SMALL TACHYON CHIP.", "2) REMOVE THE MEDIUM TACHYON CHIP.",
        "3) ADD A LARGE TACHYON CHIP."},
       {"", "MEDIUM TACHYON CHIP", ""},
       27},
      {"photon all out",
       board(photon_menu, {1, 1, 1}),
       {"0) RETURN TO MAIN MENU.", "1) ADD A SQUARE PHOTON CHIP.", "2) ADD A PENTANGULAR PHOTON CHIP.",
        "3) ADD A HEXAGONAL PHOTON CHIP."},
       {"", "", ""},
       27},
      {"photon all fitted",
       board(photon_menu, {4, 5, 6}),
       {"0) RETURN TO MAIN MENU.", "1) REMOVE THE SQUARE PHOTON CHIP.", "2) REMOVE THE PENTANGULAR PHOTON CHIP.",
        "3) REMOVE THE HEXAGONAL PHOTON CHIP."},
       {"SQUARE PHOTON CHIP", "PENTANGULAR PHOTON CHIP", "HEXAGONAL PHOTON CHIP"},
       27},
      {"photon square and hexagonal",
       board(photon_menu, {4, 1, 6}),
       {"0) RETURN TO MAIN MENU.", "1) REMOVE THE SQUARE PHOTON CHIP.", "2) ADD A PENTANGULAR PHOTON CHIP.",
        "3) REMOVE THE HEXAGONAL PHOTON CHIP."},
       {"SQUARE PHOTON CHIP", "", "HEXAGONAL PHOTON CHIP"},
       27},
      {"subspace all out",
       board(subspace_menu, {0, 0, 0}),
       {"0) RETURN TO MAIN MENU.", "1) ADD A NONARY SUBSPACE CHIP.", "2)", "3) ADD A TERTIARY SUBSPACE CHIP.", "4)",
        "5) ADD A PRIMARY SUBSPACE CHIP.", "6)"},
       {"", "", ""},
       20},
      {"subspace all fitted",
       board(subspace_menu, {1, 1, 1}),
       {"0) RETURN TO MAIN MENU.", "1) REMOVE THE NONARY SUBSPACE CHIP.", "2) INVERT NONARY CHIP.",
        "3) REMOVE THE TERTIARY SUBSPACE CHIP.", "4) INVERT TERTIARY CHIP.", "5) REMOVE THE PRIMARY SUBSPACE CHIP.",
        "6) INVERT PRIMARY CHIP."},
       {"NONARY SUBSPACE CHIP", "TERTIARY SUBSPACE CHIP", "PRIMARY SUBSPACE CHIP"},
       20},
      {"subspace all inverted",
       board(subspace_menu, {-1, -1, -1}),
       {"0) RETURN TO MAIN MENU.", "1) REMOVE THE NONARY SUBSPACE CHIP.", "2) RESTORE NONARY CHIP",
        "3) REMOVE THE TERTIARY SUBSPACE CHIP.", "4) RESTORE TERTIARY CHIP", "5) REMOVE THE PRIMARY SUBSPACE CHIP.",
        "6) RESTORE PRIMARY CHIP"},
       {"INVERTED NONARY SUBSPACE CHIP", "INVERTED TERTIARY SUBSPACE CHIP", "INVERTED PRIMARY SUBSPACE CHIP"},
       20},
      {"subspace mixed",
       board(subspace_menu, {1, -1, 0}),
       {"0) RETURN TO MAIN MENU.", "1) REMOVE THE NONARY SUBSPACE CHIP.", "2) INVERT NONARY CHIP.",
        "3) REMOVE THE TERTIARY SUBSPACE CHIP.", "4) RESTORE TERTIARY CHIP", "5) ADD A PRIMARY SUBSPACE CHIP.", "6)"},
       {"NONARY SUBSPACE CHIP", "INVERTED TERTIARY SUBSPACE CHIP", ""},
       20},
  };
  for (const BoardCase& c : cases) {
    SCOPED_TRACE(c.name);
    const con::ScreenModel& screen = draw(c.state);
    for (size_t i = 0; i < 3; ++i) {
      const int row = 9 + 2 * static_cast<int>(i);
      const std::string& label = c.labels[i];
      EXPECT_EQ(row_of(screen, row), label.empty() ? side : side_with(label, c.label_column)) << row;
      if (!label.empty()) {
        EXPECT_EQ(foreground_at(screen, row, c.label_column), 11);
        EXPECT_EQ(foreground_at(screen, row, c.label_column + static_cast<int>(label.size()) - 1), 11);
      }
    }
    for (int row : {8, 10, 12, 14}) EXPECT_EQ(row_of(screen, row), side) << row;
    for (size_t i = 0; i < c.menu.size(); ++i) {
      const int row = 17 + static_cast<int>(i);
      EXPECT_EQ(row_of(screen, row), c.menu[i]) << row;
      EXPECT_EQ(foreground_at(screen, row, 1), 2) << row;
    }
    const int prompt_row = 17 + static_cast<int>(c.menu.size());
    EXPECT_EQ(row_of(screen, prompt_row), "");
    EXPECT_EQ(row_of(screen, 25), "");
    EXPECT_EQ(console.cursor(), (con::Cursor{prompt_row, 1}));
  }
}

TEST_F(RepairScreen, TheLongestLabelEndsInsideTheBox) {
  const con::ScreenModel& screen = draw(board(subspace_menu, {0, -1, 0}));
  EXPECT_EQ(screen.at(11, 50).ch, 'P');
  EXPECT_EQ(screen.at(11, 51).ch, ' ');
  EXPECT_EQ(screen.at(11, 57).ch, 0xDD);
}

}  // namespace
}  // namespace commrepair
