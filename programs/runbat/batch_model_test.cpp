// A second reading of the batch language, written from DOS 6's manuals and
// the runner's one safe departure alone, and random batch files played by
// both: the model and the runner must leave the same screen, files and
// ERRORLEVEL. Seeded, so every run plays the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runbat/runbat_test_support.h"

namespace runbat::testing {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string trimmed(const std::string& text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && is_blank(text[start])) ++start;
  while (end > start && is_blank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The characters from `at` up to the first blank or one of `stops`.
std::string word_at(const std::string& text, size_t& at, const char* stops = "") {
  const size_t start = at;
  while (at < text.size() && !is_blank(text[at]) && !std::strchr(stops, text[at])) ++at;
  return text.substr(start, at - start);
}

void skip_blanks(const std::string& text, size_t& at) {
  while (at < text.size() && is_blank(text[at])) ++at;
}

// ---- The model ------------------------------------------------------------------------------
// A line is cut into its command and redirections as written; `%` references
// are replaced afterwards, in each part on its own, so what a value holds is
// only ever text. The rest is DOS 6: ECHO's forms, SET keeping its value
// exactly, IF's words with the blanks around == skipped, SHIFT, GOTO on the
// first eight letters of a label, case-blind.

struct Redirect {
  enum class Kind { output, append } kind;
  std::string target;  // as written
};

struct Model {
  std::vector<std::pair<std::string, std::string>> variables;
  // The machine's environment: readable by name, but SET lists only what
  // the batch set (and COMSPEC), as a DOS PC's would.
  std::vector<std::string> from_machine;
  std::vector<std::string> arguments;  // [0] is %0
  std::map<std::string, std::string> files;
  std::vector<std::string> lines;
  std::string screen;
  bool echo = true;
  int errorlevel = 0;
  size_t next = 0;
  bool ended = false;
  int steps = 0;

  std::optional<std::string> variable(const std::string& name) const {
    for (const auto& [n, v] : variables) {
      if (n == upper(name)) return v;
    }
    return std::nullopt;
  }

  void set(const std::string& name, const std::string& value) {
    std::erase(from_machine, name);
    for (size_t i = 0; i < variables.size(); ++i) {
      if (variables[i].first == name) variables.erase(variables.begin() + static_cast<long>(i));
    }
    if (!value.empty()) variables.emplace_back(name, value);
  }

  std::string expand(const std::string& written) const {
    std::string out;
    for (size_t i = 0; i < written.size(); ++i) {
      if (written[i] != '%') {
        out += written[i];
        continue;
      }
      if (i + 1 >= written.size()) break;  // a lone '%' at the end is dropped
      const char c = written[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
      } else if (c >= '0' && c <= '9') {
        const size_t index = static_cast<size_t>(c - '0');
        if (index < arguments.size()) out += arguments[index];
        ++i;
      } else {
        const size_t close = written.find('%', i + 1);
        if (close == std::string::npos) continue;  // no closing '%': the '%' is dropped
        out += variable(written.substr(i + 1, close - i - 1)).value_or("");
        i = close;
      }
    }
    return out;
  }

  bool exists(const std::string& name) const { return files.contains(upper(name)); }

  void run() {
    while (!ended && next < lines.size()) {
      if (++steps > 400) return;
      carry_out(lines[next++]);
    }
  }

  void carry_out(const std::string& raw) {
    size_t at = 0;
    skip_blanks(raw, at);
    if (at < raw.size() && raw[at] == ':') return;
    bool hidden = false;
    if (at < raw.size() && raw[at] == '@') {
      hidden = true;
      ++at;
      skip_blanks(raw, at);
    }
    const std::string line = raw.substr(at);
    if (line.empty()) return;
    if (echo && !hidden) screen += "\r\nC:\\>" + expand(line) + "\r\n";

    // The redirections, found in the text as written.
    std::string text;
    std::vector<Redirect> redirects;
    for (size_t i = 0; i < line.size();) {
      if (line[i] != '>') {
        text += line[i++];
        continue;
      }
      Redirect r{Redirect::Kind::output, {}};
      ++i;
      if (i < line.size() && line[i] == '>') {
        r.kind = Redirect::Kind::append;
        ++i;
      }
      skip_blanks(line, i);
      r.target = word_at(line, i, "<>|");
      redirects.push_back(r);
    }
    std::string out;
    command(text, out);
    if (redirects.empty()) {
      screen += out;
      return;
    }
    for (const Redirect& r : redirects) {
      const std::string name = upper(expand(r.target));
      if (name == "NUL") continue;
      if (r.kind == Redirect::Kind::output) files[name].clear();
      files[name];
    }
    const Redirect& last = redirects.back();
    const std::string name = upper(expand(last.target));
    if (name != "NUL") files[name] += out;
  }

  void message(const std::string& text) { screen += text + "\r\n"; }

  // One command as written: its word, then its tail replaced as data.
  void command(const std::string& written, std::string& out) {
    size_t at = 0;
    skip_blanks(written, at);
    const std::string word = expand(word_at(written, at, "./"));
    const std::string rest = written.substr(at);
    const std::string name = upper(word);
    if (name == "IF") return if_command(rest, out);
    const std::string tail = expand(rest);
    if (name == "ECHO") {
      // ECHO. prints like ECHO text, but before ON, OFF and the blank check.
      if (!tail.empty() && tail[0] == '.') {  // NOLINT(bugprone-branch-clone)
        out += tail.substr(1) + "\r\n";
      } else if (trimmed(tail).empty()) {
        out += echo ? "ECHO is on\r\n" : "ECHO is off\r\n";
      } else if (upper(trimmed(tail)) == "ON" || upper(trimmed(tail)) == "OFF") {
        echo = upper(trimmed(tail)) == "ON";
      } else {
        out += tail.substr(1) + "\r\n";
      }
    } else if (name == "SET") {
      size_t i = 0;
      skip_blanks(tail, i);
      if (i == tail.size()) {
        for (const auto& [n, v] : variables) {
          if (std::find(from_machine.begin(), from_machine.end(), n) == from_machine.end()) out += n + "=" + v + "\r\n";
        }
        return;
      }
      const size_t equals = tail.find('=', i);
      if (equals == std::string::npos || equals == i) return message("Syntax error");
      set(upper(tail.substr(i, equals - i)), tail.substr(equals + 1));
    } else if (name == "SHIFT") {
      if (!arguments.empty()) arguments.erase(arguments.begin());
    } else if (name == "GOTO") {
      size_t i = 0;
      skip_blanks(tail, i);
      if (i < tail.size() && tail[i] == ':') ++i;
      go_to(word_at(tail, i));
    } else if (name == "REM") {
    } else if (name == "SHOOTOUT") {
      size_t i = 0;
      skip_blanks(tail, i);
      errorlevel = std::atoi(word_at(tail, i).c_str());
    } else {
      message("Bad command or file name");
    }
  }

  void go_to(const std::string& label) {
    const std::string wanted = upper(label.substr(0, 8));
    for (size_t n = 0; n < lines.size(); ++n) {
      size_t at = 0;
      skip_blanks(lines[n], at);
      if (at >= lines[n].size() || lines[n].compare(at, 1, ":") != 0) continue;
      ++at;
      const std::string name = word_at(lines[n], at);
      if (!wanted.empty() && upper(name.substr(0, 8)) == wanted) {
        next = n + 1;
        return;
      }
    }
    message("Label not found");
    ended = true;
  }

  // IF's words are taken from the text as written, each then replaced on
  // its own; the command after the condition is a command as written.
  void if_command(const std::string& written, std::string& out) {
    size_t at = 0;
    skip_blanks(written, at);
    bool negated = false;
    size_t mark = at;
    std::string word = word_at(written, mark);
    if (upper(word) == "NOT") {
      negated = true;
      at = mark;
      skip_blanks(written, at);
      mark = at;
      word = word_at(written, mark);
    }
    bool holds = false;
    if (upper(word) == "ERRORLEVEL" || upper(word) == "EXIST") {
      at = mark;
      skip_blanks(written, at);
      const std::string operand = expand(word_at(written, at));
      if (upper(word) == "EXIST") {
        holds = exists(operand);
      } else {
        if (operand.empty() || operand.find_first_not_of("0123456789") != std::string::npos) {
          return message("Syntax error");
        }
        holds = errorlevel >= std::atoi(operand.c_str());
      }
    } else {
      const std::string first = word_at(written, at, "=");
      skip_blanks(written, at);
      if (written.compare(at, 2, "==") != 0) return message("Syntax error");
      at += 2;
      skip_blanks(written, at);
      const std::string second = word_at(written, at);
      if (first.empty() || second.empty()) return message("Syntax error");
      holds = trimmed(expand(first)) == trimmed(expand(second));
    }
    skip_blanks(written, at);
    if (holds != negated) command(written.substr(at), out);
  }
};

// ---- Random batch files ------------------------------------------------------------------------
// mt19937's numbers are the same everywhere; the choices are made from them
// directly, since the standard's distributions differ between libraries.

class Maker {
 public:
  explicit Maker(std::uint32_t seed) : random_(seed) {}

  size_t below(size_t n) { return static_cast<size_t>(random_() % n); }
  bool one_in(size_t n) { return below(n) == 0; }
  template <size_t N>
  std::string pick(const char* const (&choices)[N]) {
    return choices[below(N)];
  }

  std::string text_atoms(size_t most) {
    static const char* const atoms[] = {"a",     "F1",   "f1", "on", "OFF", "%1",    "%2",  "%0",   "%A%",   "%a%",
                                        "%B%",   "%NO%", "%%", "%",  "50%", "x%A%y", "%9",  "%1%2", "=",     ",",
                                        "\"q\"", ".",    ":",  "==", "%%1", "%A",    "%E%", "%C%",  "%%A%%", "+"};
    static const char* const joins[] = {" ", "", "  ", "\t"};
    std::string out;
    const size_t count = below(most + 1);
    for (size_t i = 0; i < count; ++i) out += (i ? pick(joins) : "") + pick(atoms);
    return out;
  }

  std::string redirection() {
    static const char* const targets[] = {"OUT.TXT", "out.txt", "nul", "NUL", "%F%", "B.TXT", "b.txt"};
    static const char* const forms[] = {" > ", ">", " >> ", ">>", " >"};
    return pick(forms) + pick(targets);
  }

  std::string if_operand() {
    static const char* const operands[] = {"a",    "F1",      "f1",     "%1",  "%2",  "%A%", "%a%", "%B%",
                                           "%NO%", "\"%A%\"", "\"F1\"", "x%1", "%1x", "%%",  "ON",  "one"};
    return pick(operands);
  }

  std::string condition() {
    static const char* const blanks[] = {"", " ", "  "};
    static const char* const files[] = {"A.TXT", "a.txt", "OUT.TXT", "nothing", "%F%", "B.TXT"};
    static const char* const levels[] = {"0", "1", "2", "3", "%1", "x"};
    std::string out = one_in(3) ? "not " : "";
    switch (below(5)) {
      case 0: return out + "exist " + pick(files);
      case 1: return out + "errorlevel " + pick(levels);
      default: return out + if_operand() + pick(blanks) + "==" + pick(blanks) + if_operand();
    }
  }

  std::string label() {
    static const char* const labels[] = {"L1", "loop", "LOOPLABEL1", "LOOPLABEL2", "looplab", "End"};
    return pick(labels);
  }

  std::string goto_target() {
    static const char* const targets[] = {"l1",  "LOOP", ":loop",   "looplabelX", "LOOPLAB",
                                          "end", "%1",   "NOWHERE", "L1 extra",   "LoopLabel1"};
    return pick(targets);
  }

  std::string echo_line() {
    static const char* const forms[] = {"echo ", "echo  ", "echo.", "ECHO ", "Echo\t", "%C% "};
    switch (below(12)) {
      case 0: return "echo";
      case 1: return "echo ";
      case 2: return "echo %NO%";
      default: return pick(forms) + text_atoms(4);
    }
  }

  std::string set_line() {
    static const char* const names[] = {"A", "a", "B", "b", "NO"};
    static const char* const values[] = {"F1", "F1 ", " F1", "x y",  "on", "OFF",     "",       "%%",
                                         "1",  "%E%", "%1",  "%A%x", "=",  "OUT.TXT", "out.txt"};
    switch (below(10)) {
      case 0: return "set";
      case 1: return "set " + pick(names) + "=";
      default: return "set " + pick(names) + "=" + pick(values);
    }
  }

  std::string command() {
    switch (below(9)) {
      case 0:
      case 1:
      case 2: return echo_line() + (one_in(3) ? redirection() : "");
      case 3: return set_line();
      case 4: return "if " + condition() + " " + (one_in(3) ? "goto " + goto_target() : echo_line());
      case 5: return "shift";
      case 6: return "goto " + goto_target();
      case 7: return "shootout " + std::to_string(below(4));
      default: return ":" + label() + (one_in(3) ? " words" : "");
    }
  }

  std::vector<std::string> arguments() {
    static const char* const pool[] = {"one", "Two", "F1", "x>y", "a|b", "ON", "%A%", "f1"};
    std::vector<std::string> out;
    const size_t count = below(5);
    for (size_t i = 0; i < count; ++i) out.push_back(pick(pool));
    return out;
  }

 private:
  std::mt19937 random_;
};

// ---- Playing a batch both ways -----------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>> start_variables = {
    {"PATH", "C:\\BIN"}, {"E", "x > OUT.TXT | y"}, {"F", "out.txt"}, {"C", "echo"}};

struct Played {
  std::string screen;
  std::map<std::string, std::string> files;
  int errorlevel = 0;
};

Played play_runner(const std::vector<std::string>& lines, const std::vector<std::string>& arguments) {
  con::testing::TestPlatform platform;
  TranscriptScreen screen;
  Machine machine{screen, platform.files(), platform.folders(), platform.programs(), platform.clock(), platform.host()};
  Settings settings;
  settings.environment = start_variables;
  settings.runner_path = "/opt/runbat";
  settings.find_episode = [](const std::string& episode) -> std::optional<std::string> {
    return "/opt/episodes/" + episode;
  };
  settings.most_steps = 1000;
  platform.program_log().on_start = [](const con::ProgramStart& start) {
    return con::ProgramEnd::exited_with(start.arguments.empty() ? 0 : std::atoi(start.arguments[0].c_str()));
  };
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  platform.put_file("T.BAT", bytes);
  platform.put_file("A.TXT", "first");
  Played played;
  played.errorlevel = run_batch(machine, settings, "T", arguments).errorlevel;
  played.screen = screen.transcript;
  for (const std::string& name : platform.names()) {
    if (name != "T.BAT") played.files[name] = platform.file_bytes(name).value_or("?");
  }
  return played;
}

std::optional<Played> play_model(const std::vector<std::string>& lines, const std::vector<std::string>& arguments) {
  Model model;
  model.variables = start_variables;
  for (const auto& [name, value] : start_variables) model.from_machine.push_back(name);
  model.variables.emplace_back("COMSPEC", "/opt/runbat");
  model.arguments = {"T"};
  model.arguments.insert(model.arguments.end(), arguments.begin(), arguments.end());
  model.files["A.TXT"] = "first";
  model.lines = lines;
  model.run();
  if (model.steps > 400) return std::nullopt;  // it loops: no answer to compare
  return Played{model.screen, model.files, model.errorlevel};
}

std::string shown(const std::vector<std::string>& lines, const std::vector<std::string>& arguments) {
  std::string out = "T.BAT (arguments:";
  for (const std::string& a : arguments) out += " [" + a + "]";
  out += ")\n";
  for (const std::string& line : lines) out += "  | " + line + "\n";
  return out;
}

std::string files_shown(const std::map<std::string, std::string>& files) {
  std::string out;
  for (const auto& [name, bytes] : files) out += name + "=[" + bytes + "] ";
  return out;
}

// Plays `count` batches from `make`; reports the first few that differ.
void compare(std::uint32_t seed, int count, const std::function<std::vector<std::string>(Maker&)>& make) {
  Maker maker(seed);
  int differing = 0;
  int compared = 0;
  for (int n = 0; n < count && differing < 5; ++n) {
    const std::vector<std::string> lines = make(maker);
    const std::vector<std::string> arguments = maker.arguments();
    const std::optional<Played> expected = play_model(lines, arguments);
    if (!expected) continue;
    ++compared;
    const Played actual = play_runner(lines, arguments);
    if (actual.screen == expected->screen && actual.files == expected->files &&
        actual.errorlevel == expected->errorlevel) {
      continue;
    }
    ++differing;
    ADD_FAILURE() << shown(lines, arguments) << "model screen:  [" << expected->screen << "]\nrunner screen: ["
                  << actual.screen << "]\nmodel files:  " << files_shown(expected->files)
                  << "\nrunner files: " << files_shown(actual.files) << "\nerrorlevel " << expected->errorlevel << " / "
                  << actual.errorlevel;
  }
  if (differing == 0) {
    EXPECT_GT(compared, count / 2);
  }
}

TEST(BatchModel, SingleLinesAgree) {
  compare(12, 4000, [](Maker& m) { return std::vector<std::string>{"@echo off", m.command()}; });
}

TEST(BatchModel, SmallBatchFilesAgree) {
  compare(34, 2000, [](Maker& m) {
    std::vector<std::string> lines{"@echo off"};
    const size_t count = 3 + m.below(10);
    for (size_t i = 0; i < count; ++i) lines.push_back(m.command());
    return lines;
  });
}

TEST(BatchModel, EchoedBatchFilesAgree) {
  compare(56, 1000, [](Maker& m) {
    std::vector<std::string> lines;
    const size_t count = 2 + m.below(6);
    for (size_t i = 0; i < count; ++i) lines.push_back((m.one_in(4) ? "@" : "") + m.command());
    return lines;
  });
}

}  // namespace
}  // namespace runbat::testing
