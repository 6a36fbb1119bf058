// CHOICE's switches, its prompt and where a key stands among its keys.

#include "runbat/key_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runbat {
namespace {

// Checks CHOICE's parser, prompt and key lookup on literal command tails, with no interpreter or
// screen. The two helpers build the expected records; the table test compares each parse with its
// record and then the prompt made from that parse. The second test looks up single keys by
// position, with and without /S.
ChoiceSwitches choice(std::string keys, bool show, bool exact, std::optional<ChoiceTimeout> timeout, std::string text) {
  ChoiceSwitches c;
  c.keys = std::move(keys);
  c.show_keys = show;
  c.case_sensitive = exact;
  c.timeout = timeout;
  c.text = std::move(text);
  return c;
}

ChoiceSwitches error(std::string message) {
  ChoiceSwitches c;
  c.error = std::move(message);
  return c;
}

// The tails start with the blank that follows the command's name. `prompt` is not looked at when
// an error is expected.
struct ChoiceCase {
  std::string tail;
  ChoiceSwitches parsed;
  std::string prompt;
};

TEST(ChoiceSwitches, ReadsEverySwitchAndTheText) {
  const std::vector<ChoiceCase> cases = {
      {"", choice("YN", true, false, std::nullopt, ""), "[Y,N]?"},
      {" Go on", choice("YN", true, false, std::nullopt, "Go on"), "Go on [Y,N]?"},
      {" /C:abc Pick", choice("ABC", true, false, std::nullopt, "Pick"), "Pick [A,B,C]?"},
      {" /cxy", choice("XY", true, false, std::nullopt, ""), "[X,Y]?"},
      {" /C:aB /S", choice("aB", true, true, std::nullopt, ""), "[a,B]?"},
      {" /N /C:12 \"Quoted text\"", choice("12", false, false, std::nullopt, "Quoted text"), "Quoted text"},
      {" /T:n,5", choice("YN", true, false, ChoiceTimeout{'n', 5}, ""), "[Y,N]?"},
      {" /Ty,10/n", choice("YN", false, false, ChoiceTimeout{'y', 10}, ""), ""},
      // The text ends the switches: a '/' after it is text.
      {" Pick /N", choice("YN", true, false, std::nullopt, "Pick /N"), "Pick /N [Y,N]?"},
      {" /X", error("CHOICE: invalid switch - /X"), ""},
      {" /", error("CHOICE: invalid switch - /"), ""},
      {" /C", error("CHOICE: invalid switch - /C"), ""},
      {" /N:1", error("CHOICE: invalid switch - /N:1"), ""},
      {" /T:y,100", error("CHOICE: invalid switch - /T:y,100"), ""},
      {" /T:y5", error("CHOICE: invalid switch - /T:y5"), ""},
      {" /T:y,", error("CHOICE: invalid switch - /T:y,"), ""},
      {" /C:ab /T:c,5", error("CHOICE: timeout default not in specified (or default) choices."), ""},
  };
  for (const ChoiceCase& c : cases) {
    const ChoiceSwitches parsed = parse_choice(c.tail);
    // Only the message is compared, since switches read before the error stay in the record: "
    // /C:ab /T:c,5" still holds the keys AB and its timeout, which error() does not fill in.
    if (!c.parsed.error.empty()) {
      EXPECT_EQ(parsed.error, c.parsed.error) << c.tail;
      continue;
    }
    EXPECT_EQ(parsed, c.parsed) << c.tail;
    EXPECT_EQ(choice_prompt(parsed), c.prompt) << c.tail;
  }
}

TEST(ChoiceSwitches, KeysMatchBlindUnlessCaseSensitive) {
  const ChoiceSwitches blind = parse_choice(" /C:ynm");
  EXPECT_EQ(choice_position(blind, 'm'), 2u);
  EXPECT_EQ(choice_position(blind, 'N'), 1u);
  EXPECT_EQ(choice_position(blind, 'x'), std::string::npos);
  const ChoiceSwitches exact = parse_choice(" /S /C:yY");
  EXPECT_EQ(choice_position(exact, 'Y'), 1u);
  EXPECT_EQ(choice_position(exact, 'y'), 0u);
  // With /S the default keys stay "YN" and nothing is folded, so a small y matches neither.
  EXPECT_EQ(choice_position(parse_choice(" /S"), 'y'), std::string::npos);
}

}  // namespace
}  // namespace runbat
