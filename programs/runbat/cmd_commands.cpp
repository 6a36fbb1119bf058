// cmd.exe's built-ins and its forms of SET and CHOICE.
#include "runbat/cmd_commands.h"

#include <chrono>

#include "runbat/interpreter_state.h"
#include "runbat/set_arithmetic.h"

namespace runbat {

namespace {

// Carries out the commands a cmd.exe batch has beyond DOS 6, with pure parsers kept apart from the
// handlers that act on the machine. A handler takes the tail or words of the call, has a parser
// turn them into a value or nullopt, then changes the Interpreter: its variables, folders, screen,
// clock or ERRORLEVEL. State that must outlast one command lives in the Interpreter, so SETLOCAL
// pairs with ENDLOCAL and PUSHD with POPD through stacks kept there. SET and CHOICE have no entry
// in the table at the end; their cmd.exe forms are exposed as functions instead.
constexpr std::string_view incorrect_syntax = "The syntax of the command is incorrect.";

// Takes off one pair of quotes, and just when they are the first and last characters: "a b" gives
// a b, while "a"b stays as written. The length test keeps a lone quote from counting as both ends.
std::string without_outer_quotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// The running variables as SET /A reads and writes them.
class LiveVariables final : public ArithmeticVariables {
 public:
  explicit LiveVariables(Interpreter& run) : run_(run) {}
  // A stored variable hides a dynamic one of the same name, since dynamic_variable is asked just
  // when the stored lookup finds nothing.
  std::optional<std::string> get(std::string_view name) const override {
    if (const std::string* value = run_.variables.find(name)) return *value;
    return run_.dynamic_variable(name);
  }
  void set(std::string_view name, std::string value) override { run_.variables.set(name, std::move(value)); }

 private:
  Interpreter& run_;
};

// Assignments inside the expression reach the running variables through LiveVariables while it is
// evaluated, so nothing is stored here afterwards. A failure reports its message and its own
// ERRORLEVEL; success leaves ERRORLEVEL as it was.
void set_arithmetic(Interpreter& run, const CommandCall& call, std::string_view expression) {
  LiveVariables live(run);
  const ArithmeticResult result = evaluate_arithmetic(expression, live);
  if (result.error != ArithmeticError::none) {
    run.message(arithmetic_message(result.error));
    run.errorlevel = arithmetic_errorlevel(result.error);
    return;
  }
  // A typed line shows the value; a batch file does not.
  if (run.frames.back().batch_name.empty()) call.out.write(std::to_string(result.value));
}

// The first line of the command's input (a redirected file's), or a line typed.
std::string prompted_line(Interpreter& run, Input& in) {
  // Without redirected bytes the answer comes from the interpreter's own line reader. Otherwise
  // in.at is the shared reading position, moved past the line so that the next read from this
  // input goes on from there.
  if (!in.bytes) return run.read_answer_line(in);
  const std::string& bytes = *in.bytes;
  // The outer min turns npos, a last line without an end, into the end of the bytes. With
  // "ab\r\ncd" and in.at 0, end is 2, the line is "ab", and the two steps below move in.at to 4.
  // CR, LF and CR LF each count as one line end, and input already used up gives an empty line.
  const size_t end = std::min(bytes.find_first_of("\r\n", in.at), bytes.size());
  std::string line = bytes.substr(std::min(in.at, bytes.size()), end - std::min(in.at, end));
  in.at = end;
  if (in.at < bytes.size() && bytes[in.at] == '\r') ++in.at;
  if (in.at < bytes.size() && bytes[in.at] == '\n') ++in.at;
  return line;
}

// SET /P NAME=prompt: the name as written, blanks around it kept as cmd.exe
// keeps them; an empty answer leaves the variable and sets ERRORLEVEL 1.
void set_prompted(Interpreter& run, const CommandCall& call, std::string_view rest) {
  // Blanks before the name go; the prompt keeps its own, trailing ones too.
  std::string text(rest.substr(std::min(rest.find_first_not_of(" \t"), rest.size())));
  // Quotes around the whole NAME=prompt go first, before the '=' is looked for, so that they do
  // not become part of the name. Text after the last quote is dropped; rfind above 0 means a
  // second quote exists.
  if (!text.empty() && text[0] == '"' && text.rfind('"') > 0) text = text.substr(1, text.rfind('"') - 1);
  const size_t equals = text.find('=');
  if (equals == std::string::npos) {
    run.message(incorrect_syntax);
    return;
  }
  // A prompt in quotes is shown without them, up to the last (set /p v="Name: ").
  std::string prompt = text.substr(equals + 1);
  if (!prompt.empty() && prompt[0] == '"' && prompt.rfind('"') > 0) prompt = prompt.substr(1, prompt.rfind('"') - 1);
  call.out.write(prompt);
  // The answer is read even when no name was given, so SET /P =text still uses up a line of its
  // input or waits for one typed.
  const std::string answer = prompted_line(run, call.in);
  // SET /P =text: the batch idiom for text without a line end.
  if (equals == 0) return;
  if (answer.empty()) {
    run.errorlevel = 1;
    return;
  }
  run.variables.set(text.substr(0, equals), answer);
}

// Lists the variables whose names begin with the prefix in any case; an empty prefix matches all
// of them. Variables that came from the host are passed over and do not count as a match, so a
// prefix that fits just those is reported as not defined.
void list_variables(Interpreter& run, const CommandCall& call, std::string_view prefix) {
  bool any = false;
  for (const auto& [name, value] : run.variables.entries()) {
    if (run.variables.from_host(name)) continue;
    if (name.size() < prefix.size() || !same_blind(std::string_view(name).substr(0, prefix.size()), prefix)) continue;
    call.out.line(name + "=" + value);
    any = true;
  }
  if (!any && !prefix.empty()) {
    run.message("Environment variable " + std::string(prefix) + " not defined");
    run.errorlevel = 1;
  }
}

// The letter must be given in upper case, as just the text's side is converted. What follows the
// letter has to end the switch: /A"x=1" is one, but /ABC=1 is not and goes on as an ordinary
// assignment.
bool starts_with_switch(std::string_view text, char letter) {
  return text.size() >= 2 && text[0] == '/' && upper_char(text[1]) == letter &&
         (text.size() == 2 || is_delimiter(text[2]) || text[2] == '"');
}

}  // namespace

void cmd_set_command(Interpreter& run, const CommandCall& call) {
  const std::string& tail = call.command.tail;
  const size_t first = tail.find_first_not_of(" \t");
  if (first == std::string::npos) {
    list_variables(run, call, "");
    return;
  }
  const std::string_view text = std::string_view(tail).substr(first);
  // Both switches are tested before any '=' is looked for, because their own text usually holds
  // one: SET /P v=Name: would otherwise set a variable called "/P v".
  if (starts_with_switch(text, 'A')) return set_arithmetic(run, call, text.substr(2));
  if (starts_with_switch(text, 'P')) return set_prompted(run, call, text.substr(2));
  // SET "NAME=VALUE": the value ends at the last quote.
  std::string assignment(text);
  // Indexing the first character is sound because text starts at a non-blank, so it is never empty
  // here.
  if (assignment[0] == '"' && assignment.rfind('"') > 0) assignment = assignment.substr(1, assignment.rfind('"') - 1);
  // The first '=' splits, so A=b=c sets A to b=c. Blanks beside it are kept on either side: SET A
  // =1 sets a variable whose name ends in a blank.
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos) {
    list_variables(run, call, trim_blanks(assignment));
    return;
  }
  if (equals == 0) {
    run.message(incorrect_syntax);
    return;
  }
  const std::string name = assignment.substr(0, equals);
  std::string value = assignment.substr(equals + 1);
  // An empty value removes the variable instead of storing an empty one, so SET NAME= is how a
  // batch clears it.
  if (value.empty()) {
    run.variables.remove(name);
  } else {
    run.variables.set(name, std::move(value));
  }
}

// ---- Pure parsers ---------------------------------------------------------------------------

std::vector<std::string> quoted_words(std::string_view tail) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    const size_t start = at;
    bool quoted = false;
    // A quote flips the state anywhere in a word, so /M:"Play again" stays one word, and a quote
    // left open runs to the end of the tail. Commas do not split, which lets parse_mode see 80,25
    // whole. No word returned is empty, and callers rely on that when they look at words[i][0].
    for (; at < tail.size() && (quoted || (tail[at] != ' ' && tail[at] != '\t')); ++at) {
      if (tail[at] == '"') quoted = !quoted;
    }
    if (at > start) words.emplace_back(tail.substr(start, at - start));
  }
  return words;
}

namespace {

// "/C:YN" or "/C YN": the switch's letter(s) and its value, the next word
// taken when the value is not joined.
bool take_cmd_choice_switch(const std::vector<std::string>& words, size_t& i, ChoiceSwitches& choice,
                            std::optional<int>& seconds, std::optional<char>& default_key) {
  const std::string word = upper_case(words[i]);
  // /CS has to be recognised before /C, or its S would be read as the key list. rfind with
  // position 1 matches just at that place, so /C:CS is still /C with the keys CS.
  const std::string name = word.substr(1, word.rfind("CS", 1) == 1 ? 2 : 1);
  std::string value = words[i].substr(1 + name.size());
  if (!value.empty() && value[0] == ':') value.erase(0, 1);
  const bool takes_value = name == "C" || name == "T" || name == "D" || name == "M";
  // Moving i on makes the caller skip the value, and also means that a refused switch with a
  // separate value is reported by that value.
  if (takes_value && value.empty() && i + 1 < words.size()) value = words[++i];
  if (name == "N" && value.empty()) {
    choice.show_keys = false;
  } else if (name == "CS" && value.empty()) {
    choice.case_sensitive = true;
  } else if (name == "C" && !value.empty()) {
    choice.keys = without_outer_quotes(value);
  } else if (name == "M") {
    // The check of at most four digits for /T below keeps std::stoi within range. /M alone accepts
    // an empty value, which clears the text gathered so far.
    choice.text = without_outer_quotes(value);
  } else if (name == "T" && !value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
             value.size() <= 4) {
    seconds = std::stoi(value);
  } else if (name == "D" && value.size() == 1) {
    default_key = value[0];
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Words without a switch are joined by single blanks into the text. The first bad switch ends the
// parse with choice.error set, so a caller must look at error before using the rest. For /C:YN /T
// 5 /D N the keys are YN and the timeout is N after 5 seconds.
ChoiceSwitches parse_cmd_choice(std::string_view tail) {
  ChoiceSwitches choice;
  std::optional<int> seconds;
  std::optional<char> default_key;
  const std::vector<std::string> words = quoted_words(tail);
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i][0] != '/') {
      choice.text += (choice.text.empty() ? "" : " ") + without_outer_quotes(words[i]);
    } else if (!take_cmd_choice_switch(words, i, choice, seconds, default_key)) {
      choice.error = "ERROR: Invalid argument/option - '" + words[i] + "'.\r\nType \"CHOICE /?\" for usage.";
      return choice;
    }
  }
  // Left until all words are read, since /CS may come after /C. The default key is checked later
  // still, because choice_position needs the final keys and case setting.
  if (!choice.case_sensitive) choice.keys = upper_case(choice.keys);
  if (seconds.has_value() != default_key.has_value()) {
    choice.error = "ERROR: Invalid syntax. /D and /T must be given together.\r\nType \"CHOICE /?\" for usage.";
  } else if (seconds) {
    choice.timeout = ChoiceTimeout{*default_key, *seconds};
    if (choice_position(choice, *default_key) == std::string::npos) {
      choice.error = "ERROR: Invalid syntax. The default choice is not one of the choices.";
    }
  }
  return choice;
}

std::optional<int> ping_pause_seconds(const std::vector<std::string>& words) {
  int count = 4;
  std::string host;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string w = upper_case(words[i]);
    const bool option = w.size() >= 2 && (w[0] == '-' || w[0] == '/');
    // These options take the next word as their value; skipping it keeps a number such as the 4 of
    // -n 4 from being taken for the host.
    if (option && (w[1] == 'N' || w[1] == 'W' || w[1] == 'L' || w[1] == 'I')) {
      if (i + 1 < words.size() && w[1] == 'N') count = number_of_text(words[i + 1]);
      ++i;
    } else if (!option && host.empty()) {
      host = w;
    }
  }
  const bool local = host == "LOCALHOST" || host == "::1" || host.rfind("127.", 0) == 0;
  if (!local) return std::nullopt;
  return std::max(count - 1, 0);
}

// "1F" gives 1 * 16 + 15 = 31, and a single digit sets the foreground on background 0, so "7"
// gives 7 but "0" is refused as equal colours. Results lie between 1 and 254, which is why
// color_command may narrow them to a byte.
std::optional<int> colour_attribute(std::string_view text) {
  text = trim_blanks(text);
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    const char u = upper_char(c);
    return u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
  };
  if (text.empty() || text.size() > 2) return std::nullopt;
  const int background = text.size() == 2 ? digit(text[0]) : 0;
  const int foreground = digit(text.back());
  if (background < 0 || foreground < 0 || background == foreground) return std::nullopt;
  return background * 16 + foreground;
}

// A dimension not named keeps its default, so COLS=100 alone asks for 100 by 25. CON by itself
// names no size and gives nullopt, as does any unknown word or a dimension outside 1 to 999.
std::optional<WindowSize> parse_mode(const std::vector<std::string>& words) {
  WindowSize size;
  bool any = false;
  for (const std::string& w : words) {
    const std::string u = upper_case(w);
    const size_t comma = u.find(',');
    if (u.rfind("COLS=", 0) == 0) {
      size.columns = number_of_text(u.substr(5));
      any = true;
    } else if (u.rfind("LINES=", 0) == 0) {
      size.rows = number_of_text(u.substr(6));
      any = true;
    } else if (comma != std::string::npos && comma > 0) {
      size.columns = number_of_text(u.substr(0, comma));
      size.rows = number_of_text(u.substr(comma + 1));
      any = true;
    } else if (u != "CON" && u != "CON:") {
      return std::nullopt;
    }
  }
  if (!any || size.columns < 1 || size.rows < 1 || size.columns > 999 || size.rows > 999) return std::nullopt;
  return size;
}

// ---- The built-ins ------------------------------------------------------------------------

namespace {

void setlocal_command(Interpreter& run, const CommandCall& call) {
  Frame& frame = run.frames.back();
  // Saved before the words are applied, so that ENDLOCAL also brings back the earlier delayed
  // expansion setting. The stack belongs to the current frame, and nested SETLOCALs undo from the
  // last one back.
  frame.locals.push_back(Frame::Local{run.variables, run.delayed_expansion});
  for (const std::string& w : call.command.words) {
    if (same_blind(w, "ENABLEDELAYEDEXPANSION")) run.delayed_expansion = true;
    if (same_blind(w, "DISABLEDELAYEDEXPANSION")) run.delayed_expansion = false;
  }
}

void endlocal_command(Interpreter& run, const CommandCall& /*call*/) {
  Frame& frame = run.frames.back();
  if (frame.locals.empty()) return;
  run.variables = frame.locals.back().variables;
  run.delayed_expansion = frame.locals.back().delayed;
  frame.locals.pop_back();
}

// cmd.exe's COLOR: equal colours (or digits that are none) change nothing
// and set ERRORLEVEL 1.
void color_command(Interpreter& run, const CommandCall& call) {
  if (trim_blanks(call.command.tail).empty()) {
    run.machine.screen.set_colours(std::nullopt);
    return;
  }
  const auto attribute = colour_attribute(call.command.tail);
  if (!attribute) {
    run.errorlevel = 1;
    return;
  }
  run.machine.screen.set_colours(static_cast<std::uint8_t>(*attribute));
  run.errorlevel = 0;
}

void title_command(Interpreter& run, const CommandCall& call) {
  run.machine.screen.set_title(trim_blanks(call.command.tail));
}

// A tail that parse_mode refuses is passed over without a message, and ERRORLEVEL stays as it was.
void mode_command(Interpreter& run, const CommandCall& call) {
  if (const auto size = parse_mode(quoted_words(call.command.tail))) {
    run.machine.screen.ask_size(size->columns, size->rows);
  }
}

// START opens no second window here: it says nothing and goes on, and
// START /WAIT runs what it names as a plain command would.
void start_command(Interpreter& run, const CommandCall& call) {
  // START "Game" /WAIT play.exe a "b c" skips the title, notes /WAIT, and runs play.exe with the
  // tail ' a "b c"'. The arguments keep their quotes, while the name loses its own.
  const std::vector<std::string> words = quoted_words(call.command.tail);
  bool wait = false;
  size_t i = 0;
  if (i < words.size() && words[i][0] == '"') ++i;  // the window's title
  for (; i < words.size() && words[i][0] == '/'; ++i) {
    if (same_blind(words[i], "/WAIT")) wait = true;
    // The folder after /D is skipped so that it is not taken for the command.
    if (same_blind(words[i], "/D") && i + 1 < words.size()) ++i;
  }
  if (!wait || i >= words.size()) return;
  Command started;
  started.name = without_outer_quotes(words[i]);
  for (size_t k = i + 1; k < words.size(); ++k) {
    started.tail += " " + words[k];
    started.words.push_back(words[k]);
  }
  started.written_tail = started.tail;
  run.run_command(started, call.references, call.out, call.in);
}

void wait_for(Interpreter& run, int seconds) {
  run.machine.clock.sleep_until(run.machine.clock.now() + std::chrono::seconds(seconds));
}

// PING of this machine is the batch idiom for a pause of N-1 seconds.
void ping_command(Interpreter& run, const CommandCall& call) {
  const auto seconds = ping_pause_seconds(call.command.words);
  if (!seconds) {
    run.message("'PING' is not recognized as an internal or external command,\r\noperable program or batch file.");
    run.message("(a PING of another machine cannot run here)");
    run.errorlevel = 1;
    return;
  }
  wait_for(run, *seconds);
  run.errorlevel = 0;
}

void timeout_command(Interpreter& run, const CommandCall& call) {
  // -2 stands for no number given and fails the range check below, whereas -1 passes and leaves
  // the wait without a deadline.
  int seconds = -2;
  bool no_break = false;
  const std::vector<std::string>& words = call.command.words;
  for (size_t i = 0; i < words.size(); ++i) {
    if (same_blind(words[i], "/NOBREAK")) {
      no_break = true;
    } else if (same_blind(words[i], "/T") && i + 1 < words.size()) {
      seconds = number_of_text(words[++i]);
    } else if (words[i][0] != '/') {
      seconds = number_of_text(words[i]);
    }
  }
  if (seconds < -1 || seconds > 99999) {
    run.message("ERROR: Invalid syntax. Default option is not allowed more than '1' time(s).");
    run.errorlevel = 1;
    return;
  }
  call.out.write(std::string(crlf) + "Waiting for " + std::to_string(seconds) + " seconds, press " +
                 (no_break ? "CTRL+C to quit ..." : "a key to continue ..."));
  const std::optional<con::Nanoseconds> deadline =
      seconds < 0 ? std::nullopt
                  : std::optional<con::Nanoseconds>(run.machine.clock.now() + std::chrono::seconds(seconds));
  // Without /NOBREAK the first result ends the wait, key or timeout. With it, keys are read and
  // dropped until the deadline passes; the deadline is a fixed moment, so they do not lengthen the
  // wait.
  for (;;) {
    const KeyRead key = run.read_key(call.in, deadline);
    if (key.kind == KeyRead::Kind::timed_out || !no_break) break;
  }
  call.out.write(crlf);
  run.errorlevel = 0;
}

// PUSHD folder: the current folder kept, then the folder made current; POPD goes back.
void pushd_command(Interpreter& run, const CommandCall& call) {
  const std::string named = without_outer_quotes(trim_blanks(call.command.tail));
  // PUSHD without a folder keeps the current one and stays there. The folder is looked up before
  // anything is pushed, so a failed PUSHD leaves the stack and the current folder unchanged.
  const auto folder = named.empty() ? std::optional<std::string>(run.names.current) : run.names.folder(named);
  if (!folder) {
    run.message("The system cannot find the path specified.");
    run.errorlevel = 1;
    return;
  }
  run.pushed_folders.push_back(run.names.current);
  run.names.current = *folder;
}

void popd_command(Interpreter& run, const CommandCall& /*call*/) {
  if (run.pushed_folders.empty()) return;
  run.names.current = run.pushed_folders.back();
  run.pushed_folders.pop_back();
}

void chcp_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.command.words;
  if (!words.empty()) {
    const int page = number_of_text(words[0]);
    if (page != 437 && page != 850 && page != 65001) {
      run.message("Invalid code page");
      run.errorlevel = 1;
      return;
    }
    run.code_page = page;
  }
  // A code page of 0 means none has been set, and is shown as 437. A refused page returns before
  // this and leaves the old one in place.
  call.out.line("Active code page: " + std::to_string(run.code_page == 0 ? 437 : run.code_page));
}

}  // namespace

// The array is static because the span returned merely points into it. built_ins() copies these
// entries into its own sorted table, and cmd_only keeps find_built_in from giving them to a DOS 6
// batch.
std::span<const BuiltIn> cmd_commands() {
  static const BuiltIn table[] = {
      {"SETLOCAL", {}, cmd_only, setlocal_command, "cmd.exe: save the variables until ENDLOCAL; delayed expansion"},
      {"ENDLOCAL", {}, cmd_only, endlocal_command, "cmd.exe: give the variables back as SETLOCAL found them"},
      {"COLOR", {}, cmd_only, color_command, "cmd.exe: set the colours (COLOR fb; alone: as they were)"},
      {"TITLE", {}, cmd_only, title_command, "cmd.exe: set the window's title"},
      {"MODE", {}, cmd_only, mode_command, "cmd.exe: ask the window for a size (MODE CON COLS=c LINES=l)"},
      {"START", {}, cmd_only, start_command, "cmd.exe: says nothing and goes on; /WAIT runs the command"},
      {"PING", {}, cmd_only, ping_command, "cmd.exe: of this machine, a pause of N-1 seconds (-n N)"},
      {"TIMEOUT", {}, cmd_only, timeout_command, "cmd.exe: wait N seconds or for a key (/T N, /NOBREAK)"},
      {"PUSHD", {}, cmd_only, pushd_command, "cmd.exe: keep the current folder and change to another"},
      {"POPD", {}, cmd_only, popd_command, "cmd.exe: change back to the folder PUSHD kept"},
      {"CHCP", {}, cmd_only, chcp_command, "cmd.exe: show or set the code page (437, 850, 65001)"},
  };
  return table;
}

}  // namespace runbat
