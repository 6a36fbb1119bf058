// The readings that follow from the chips, and what each choice does to the
// open menu and the chips.

#include <gtest/gtest.h>

#include <string>

#include "commrepair/repair.h"

namespace commrepair {
namespace {

std::string describe(const RepairState& s) {
  return "menu " + std::to_string(s.current_menu) + " tachyon " + std::to_string(s.small_tachyon_chip) + "," +
         std::to_string(s.medium_tachyon_chip) + "," + std::to_string(s.large_tachyon_chip) + " photon " +
         std::to_string(s.square_photon_chip) + "," + std::to_string(s.pentangular_photon_chip) + "," +
         std::to_string(s.hexagonal_photon_chip) + " subspace " + std::to_string(s.nonary_subspace_chip) + "," +
         std::to_string(s.tertiary_subspace_chip) + "," + std::to_string(s.primary_subspace_chip);
}

RepairState chips(int16 menu, int16 small, int16 medium, int16 large, int16 square, int16 pentangular, int16 hexagonal,
                  int16 nonary, int16 tertiary, int16 primary) {
  RepairState s;
  s.current_menu = menu;
  s.small_tachyon_chip = small;
  s.medium_tachyon_chip = medium;
  s.large_tachyon_chip = large;
  s.square_photon_chip = square;
  s.pentangular_photon_chip = pentangular;
  s.hexagonal_photon_chip = hexagonal;
  s.nonary_subspace_chip = nonary;
  s.tertiary_subspace_chip = tertiary;
  s.primary_subspace_chip = primary;
  return s;
}

// ---- Readings ------------------------------------------------------------------

struct ReadingCase {
  RepairState state;
  int16 offset;
  int16 transition, polarisation, instability;
};

TEST(UpdateReadings, FollowFromTheChipsAndTheOffset) {
  const ReadingCase cases[] = {
      {chips(0, 0, 0, 0, 1, 1, 1, 0, 0, 0), 7, 0, 5, 7},    // untouched
      {chips(0, 1, 0, 4, 4, 5, 1, 0, 0, 0), 2, 5, 100, 2},  // tachyon and photon right
      {chips(0, 1, 2, 4, 4, 5, 6, 0, 0, 0), 2, 7, 600, 2},  // everything fitted
      {chips(0, 0, 2, 0, 4, 1, 6, 0, 0, 0), 2, 2, 120, 2},
      {chips(0, 0, 0, 0, 1, 5, 6, 0, 1, -1), 2, 0, 150, 0},    // offset 2: tertiary, primary inverted
      {chips(0, 0, 0, 0, 1, 1, 1, 1, 1, 1), 13, 0, 5, 0},      // offset 13: all three fitted
      {chips(0, 0, 0, 0, 1, 1, 1, 1, 0, -1), 8, 0, 5, 0},      // offset 8: nonary, primary inverted
      {chips(0, 0, 0, 0, 1, 1, 1, 1, 1, 1), 2, 0, 5, -11},     // the lowest instability
      {chips(0, 0, 0, 0, 1, 1, 1, -1, -1, -1), 13, 0, 5, 26},  // the highest
      {chips(0, 0, 0, 0, 1, 1, 1, 1, -1, 0), 3, 0, 5, -3},
  };
  for (const ReadingCase& c : cases) {
    RepairState s = c.state;
    s.subspace_offset = c.offset;
    update_readings(s);
    SCOPED_TRACE(describe(s) + " offset " + std::to_string(c.offset));
    EXPECT_EQ(s.tachyon_transition, c.transition);
    EXPECT_EQ(s.photon_polarisation, c.polarisation);
    EXPECT_EQ(s.subspatial_instability, c.instability);
  }
}

TEST(UpdateReadings, OnlyTheSquareAndPentangularChipsGiveOneHundred) {
  for (int16 square : {int16{1}, int16{4}}) {
    for (int16 pentangular : {int16{1}, int16{5}}) {
      for (int16 hexagonal : {int16{1}, int16{6}}) {
        RepairState s = chips(0, 0, 0, 0, square, pentangular, hexagonal, 0, 0, 0);
        update_readings(s);
        EXPECT_EQ(s.photon_polarisation == 100, square == 4 && pentangular == 5 && hexagonal == 1) << describe(s);
      }
    }
  }
}

// ---- Choices --------------------------------------------------------------------

struct ChoiceCase {
  RepairState before;
  float choice;
  RepairState after;
  Step next;
};

constexpr Step redraw = Step::update_readings;

TEST(ApplyMenuChoice, EveryRowOfTheTable) {
  const RepairState untouched = chips(0, 0, 0, 0, 1, 1, 1, 0, 0, 0);
  auto in = [](int16 menu, RepairState s) {
    s.current_menu = menu;
    return s;
  };
  const RepairState tachyon_all = chips(1, 1, 2, 4, 1, 1, 1, 0, 0, 0);
  const RepairState photon_all = chips(2, 0, 0, 0, 4, 5, 6, 0, 0, 0);
  const RepairState fitted = chips(3, 0, 0, 0, 1, 1, 1, 1, 1, 1);
  const RepairState inverted = chips(3, 0, 0, 0, 1, 1, 1, -1, -1, -1);
  const ChoiceCase cases[] = {
      // The main menu opens a board or powers up; any other number does nothing.
      {untouched, 1, in(1, untouched), redraw},
      {untouched, 2, in(2, untouched), redraw},
      {untouched, 3, in(3, untouched), redraw},
      {untouched, 4, untouched, Step::power_up_test},
      {untouched, 0, untouched, redraw},
      {untouched, 5, untouched, redraw},
      {untouched, 3.5f, untouched, redraw},
      {untouched, -1, untouched, redraw},
      {untouched, 1.000000003f, in(1, untouched), redraw},
      // Every board returns to the main menu by 0, chips untouched.
      {tachyon_all, 0, in(0, tachyon_all), redraw},
      {photon_all, 0, in(0, photon_all), redraw},
      {inverted, 0, in(0, inverted), redraw},
      // Tachyon: fit and remove.
      {in(1, untouched), 1, chips(1, 1, 0, 0, 1, 1, 1, 0, 0, 0), redraw},
      {in(1, untouched), 2, chips(1, 0, 2, 0, 1, 1, 1, 0, 0, 0), redraw},
      {in(1, untouched), 3, chips(1, 0, 0, 4, 1, 1, 1, 0, 0, 0), redraw},
      {tachyon_all, 1, chips(1, 0, 2, 4, 1, 1, 1, 0, 0, 0), redraw},
      {tachyon_all, 2, chips(1, 1, 0, 4, 1, 1, 1, 0, 0, 0), redraw},
      {tachyon_all, 3, chips(1, 1, 2, 0, 1, 1, 1, 0, 0, 0), redraw},
      {tachyon_all, 4, tachyon_all, redraw},
      {tachyon_all, 2.5f, tachyon_all, redraw},
      // Photon: fit and remove; 4 to 6 mean nothing here.
      {in(2, untouched), 1, chips(2, 0, 0, 0, 4, 1, 1, 0, 0, 0), redraw},
      {in(2, untouched), 2, chips(2, 0, 0, 0, 1, 5, 1, 0, 0, 0), redraw},
      {in(2, untouched), 3, chips(2, 0, 0, 0, 1, 1, 6, 0, 0, 0), redraw},
      {photon_all, 1, chips(2, 0, 0, 0, 1, 5, 6, 0, 0, 0), redraw},
      {photon_all, 2, chips(2, 0, 0, 0, 4, 1, 6, 0, 0, 0), redraw},
      {photon_all, 3, chips(2, 0, 0, 0, 4, 5, 1, 0, 0, 0), redraw},
      {photon_all, 6, photon_all, redraw},
      // Subspace: fit; remove a fitted or an inverted chip; invert and restore;
      // an out chip cannot be inverted.
      {in(3, untouched), 1, chips(3, 0, 0, 0, 1, 1, 1, 1, 0, 0), redraw},
      {in(3, untouched), 3, chips(3, 0, 0, 0, 1, 1, 1, 0, 1, 0), redraw},
      {in(3, untouched), 5, chips(3, 0, 0, 0, 1, 1, 1, 0, 0, 1), redraw},
      {in(3, untouched), 2, in(3, untouched), redraw},
      {in(3, untouched), 4, in(3, untouched), redraw},
      {in(3, untouched), 6, in(3, untouched), redraw},
      {fitted, 1, chips(3, 0, 0, 0, 1, 1, 1, 0, 1, 1), redraw},
      {fitted, 3, chips(3, 0, 0, 0, 1, 1, 1, 1, 0, 1), redraw},
      {fitted, 5, chips(3, 0, 0, 0, 1, 1, 1, 1, 1, 0), redraw},
      {inverted, 1, chips(3, 0, 0, 0, 1, 1, 1, 0, -1, -1), redraw},
      {inverted, 3, chips(3, 0, 0, 0, 1, 1, 1, -1, 0, -1), redraw},
      {inverted, 5, chips(3, 0, 0, 0, 1, 1, 1, -1, -1, 0), redraw},
      {fitted, 2, chips(3, 0, 0, 0, 1, 1, 1, -1, 1, 1), redraw},
      {fitted, 4, chips(3, 0, 0, 0, 1, 1, 1, 1, -1, 1), redraw},
      {fitted, 6, chips(3, 0, 0, 0, 1, 1, 1, 1, 1, -1), redraw},
      {inverted, 2, chips(3, 0, 0, 0, 1, 1, 1, 1, -1, -1), redraw},
      {inverted, 4, chips(3, 0, 0, 0, 1, 1, 1, -1, 1, -1), redraw},
      {inverted, 6, chips(3, 0, 0, 0, 1, 1, 1, -1, -1, 1), redraw},
      {fitted, 7, fitted, redraw},
      {fitted, -2, fitted, redraw},
      {fitted, 4.5f, fitted, redraw},
  };
  for (const ChoiceCase& c : cases) {
    RepairState s = c.before;
    s.menu_choice = c.choice;
    SCOPED_TRACE(describe(c.before) + " choice " + std::to_string(c.choice));
    EXPECT_EQ(apply_menu_choice(s), c.next);
    EXPECT_EQ(describe(s), describe(c.after));
  }
}

TEST(ApplyMenuChoice, TakingAnOptionTwiceRestoresTheReading) {
  for (int16 menu : {tachyon_menu, photon_menu}) {
    for (float option : {1.0f, 2.0f, 3.0f}) {
      RepairState s = chips(menu, 0, 0, 0, 1, 1, 1, 0, 0, 0);
      update_readings(s);
      const RepairState before = s;
      s.menu_choice = option;
      apply_menu_choice(s);
      update_readings(s);
      EXPECT_NE(describe(s), describe(before));
      apply_menu_choice(s);
      update_readings(s);
      EXPECT_EQ(describe(s), describe(before));
      EXPECT_EQ(s.tachyon_transition, before.tachyon_transition);
      EXPECT_EQ(s.photon_polarisation, before.photon_polarisation);
    }
  }
}

TEST(CheckHiddenChoices, OnlyExactlyFortySevenAndFiftyEight) {
  const std::pair<float, Step> cases[] = {
      {47, Step::fixed_ending},           {58, Step::explosion_ending},  {47.5f, Step::show_progress_dots},
      {-47, Step::show_progress_dots},    {4, Step::show_progress_dots}, {0, Step::show_progress_dots},
      {57.99f, Step::show_progress_dots},
  };
  for (const auto& [choice, next] : cases) {
    RepairState s;
    s.menu_choice = choice;
    for (int16 menu : {main_menu, tachyon_menu, photon_menu, subspace_menu}) {
      s.current_menu = menu;
      EXPECT_EQ(check_hidden_choices(s), next) << choice << " under menu " << menu;
    }
  }
}

}  // namespace
}  // namespace commrepair
