#pragma once
// DOS names and commands are case-blind in ASCII only: the other code page
// 437 letters keep their case, whatever the locale says.

#include <string>
#include <string_view>

namespace con {

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string ascii_upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ascii_upper(c);
  return result;
}

// A blank between the words of a command line: space or tab.
constexpr bool is_command_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace con
