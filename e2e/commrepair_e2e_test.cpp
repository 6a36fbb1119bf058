// The repair episode played as a user plays it: the real binary in an 80x25
// pseudo-terminal, the puzzle solved from what the screen shows, and the
// hand-off checked in the bytes of TEMP.BAT.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

const std::string instability_text = "Current Subspatial Instability is ";

// The episode waits over thirty seconds in all; a clock ten times as fast
// shortens the waits that faketime can speed up.

// Trailing blanks dropped.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The subspace chips as the digits of a balanced base-3 number: nonary,
// tertiary, primary, each 1 (fitted), -1 (inverted) or 0 (out).
std::vector<int> balanced_digits(int value) {
  std::vector<int> digits;
  for (int place : {9, 3, 1}) {
    int digit = 0;
    if (value > place / 2) digit = 1;
    if (value < -(place / 2)) digit = -1;
    value -= digit * place;
    digits.push_back(digit);
  }
  return digits;
}

TEST(CommrepairEndToEnd, SolvesThePuzzleFromTheScreenAndHandsOffTheRepair) {
  ScratchFolder folder;
  SessionOptions options;
  options.folder = folder.path();
  options.clock_speed = 10;
  PtySession session(episode_binary("commrepair"), options);

  const auto prompt_on = [&session](int row) {
    return [&session, row] { return trimmed(session.row_text(row)) == "?"; };
  };
  ASSERT_TRUE(session.wait_for_text("There sure are lots of parts here...", 20s));
  ASSERT_TRUE(session.wait_for(prompt_on(21), 20s)) << session.screen_text();

  // Read the disturbance off the first screen.
  const std::string reading = trimmed(session.row_text(5));
  ASSERT_EQ(reading.substr(0, 19 + instability_text.size()), std::string(19, ' ') + instability_text);
  const int offset = std::stoi(reading.substr(19 + instability_text.size()));
  ASSERT_GE(offset, 2);
  ASSERT_LE(offset, 13);
  EXPECT_EQ(session.cell(5, 20).foreground, 12);
  EXPECT_EQ(session.cell(17, 1).foreground, 2);

  // Small and large tachyon chips, square and pentangular photon chips.
  std::string keys = "1\r1\r3\r0\r2\r1\r2\r0\r3\r";
  const std::vector<int> digits = balanced_digits(offset);
  const char* fit[] = {"1\r", "3\r", "5\r"};
  const char* invert[] = {"2\r", "4\r", "6\r"};
  for (size_t i = 0; i < 3; ++i) {
    if (digits[i] != 0) keys += fit[i];
    if (digits[i] == -1) keys += invert[i];
  }
  keys += "0\r";
  session.type(keys);  // typed ahead: the keys wait through the dots

  const auto repaired = [&session] {
    return trimmed(session.row_text(5)) == std::string(19, ' ') + instability_text + "0" &&
           trimmed(session.row_text(20)) == "4) POWER UP COMMUNICATOR." && trimmed(session.row_text(21)) == "?" &&
           trimmed(session.row_text(25)).empty();
  };
  ASSERT_TRUE(session.wait_for(repaired, 120s)) << session.screen_text();
  EXPECT_EQ(trimmed(session.row_text(3)), std::string(19, ' ') + "Current Tachyon Transition is 5");
  EXPECT_EQ(trimmed(session.row_text(4)), std::string(19, ' ') + "Current Photon Polarisation is 100 %");

  session.type("4\r");
  ASSERT_EQ(session.wait_for_exit(60s), 0) << session.screen_text();
  // Written out here as in the unit test, on purpose: each is its own oracle.
  const std::vector<std::string> expected = {
      "You power it up...",
      "",
      "The Tachyon Transistor...Is working smoothly!",
      "",
      "The Photon Polariser...Is working sweetly!",
      "",
      "The Subspace Stabiliser...Is working beautifully!",
      "",
      "Your communicator is fixed!",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(trimmed(session.row_text(static_cast<int>(i) + 1)), expected[i]) << i + 1;
  }
  EXPECT_EQ(session.cell(9, 1).foreground, 7);
  EXPECT_EQ(folder.file("TEMP.BAT"), "set COMMUNICATOR=A \r\n");
}

}  // namespace
}  // namespace e2e
