#pragma once
// Reading a batch file: its lines (CR LF or LF ends, a Ctrl-Z ends the file)
// and the labels GOTO looks for. Pure: bytes in, lines out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runbat {

struct BatchFile {
  std::vector<std::string> lines;
};

BatchFile read_batch_file(std::string_view bytes);

// A label line's name (":LOOP" gives "LOOP"), nullopt for any other line.
// "::" lines are labels no GOTO can reach, so they are comments.
std::optional<std::string> label_of(std::string_view line);

// The line after the label that GOTO `name` reaches: names match case-blind
// on their first eight characters, as in DOS (whole, as in cmd.exe, when
// `whole`); nullopt when there is none.
std::optional<size_t> find_label(const BatchFile& file, std::string_view name, bool whole = false);

// A line's own parts before it is split: '@' (echo hidden) and what follows.
struct LineStart {
  bool hidden = false;
  std::string_view rest;
};
LineStart line_start(std::string_view line);

}  // namespace runbat
