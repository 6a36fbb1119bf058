#pragma once
// CHOICE's switches, read as a pure parser: the keys offered, whether they
// are shown and compared by case, the timeout and the text.

#include <optional>
#include <string>
#include <string_view>

namespace runbat {

struct ChoiceTimeout {
  char key = 0;
  int seconds = 0;
  friend bool operator==(const ChoiceTimeout&, const ChoiceTimeout&) = default;
};

struct ChoiceSwitches {
  std::string keys = "YN";  // upper-cased, unless /S
  bool show_keys = true;
  bool case_sensitive = false;
  std::optional<ChoiceTimeout> timeout;
  std::string text;
  std::string error;  // CHOICE's own message when the switches are wrong
  friend bool operator==(const ChoiceSwitches&, const ChoiceSwitches&) = default;
};

// CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text], its references replaced.
ChoiceSwitches parse_choice(std::string_view tail);

// What CHOICE writes before it waits: the text and "[Y,N]?".
std::string choice_prompt(const ChoiceSwitches& choice);

// Where `key` stands among the keys, npos when it is none of them.
size_t choice_position(const ChoiceSwitches& choice, char key);

}  // namespace runbat
