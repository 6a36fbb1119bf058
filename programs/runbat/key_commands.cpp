// Keys: the interpreter's key reads (the keyboard or the command's input,
// Ctrl-C asking whether to end the batch job) and PAUSE, CHOICE and MORE.
#include "runbat/key_commands.h"

#include <chrono>
#include <string>

#include "runbat/cmd_commands.h"
#include "runbat/interpreter_state.h"

namespace runbat {

namespace {

// Reads keys for the interpreter and carries out the commands built on them. Interpreter::read_key
// takes the command's piped or redirected bytes when it has them and the keyboard otherwise; an
// ended input or a Ctrl-C leaves the running command by an exception, so callers need no checks of
// their own. CHOICE has its tail parsed into a ChoiceSwitches first, then writes the prompt and
// loops on read_key until choice_position finds the key. The handlers stay private here and are
// reached through the table at the end.
std::string without_quotes(std::string_view text) {
  text = trim_blanks(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

}  // namespace

// Input that has ended still lets a wait with a deadline run out, as at a
// terminal where nobody types (CHOICE /T's default).
KeyRead Interpreter::read_key(Input& in, std::optional<con::Nanoseconds> deadline) {
  // Without a deadline nothing could ever end the wait, so the batch job stops with status 1. With
  // one, CHOICE /T:n,5 on an empty input sleeps its five seconds and then takes n.
  auto ended = [&]() {
    if (!deadline) throw BatchEnded{1};
    machine.clock.sleep_until(*deadline);
    return KeyRead::of(KeyRead::Kind::timed_out);
  };
  if (in.bytes) {
    // An empty redirected file still has `bytes`, so it counts as ended and does not fall back to
    // the keyboard.
    if (in.at >= in.bytes->size()) return ended();
    return KeyRead::key(static_cast<std::uint8_t>((*in.bytes)[in.at++]));
  }
  const KeyRead key = machine.screen.read_key(deadline);
  if (key.kind == KeyRead::Kind::ended) return ended();
  // ask_terminate returns only for N; Y leaves it by BatchEnded, so CommandAbandoned drops just
  // this command.
  if (key.kind == KeyRead::Kind::interrupted) {
    machine.screen.write("^C\r\n");
    ask_terminate();
    throw CommandAbandoned{};
  }
  return key;
}

// Asked until Y or N; Y ends the whole batch job.
void Interpreter::ask_terminate() {
  for (;;) {
    machine.screen.write(std::string(terminate_question));
    // Read from the screen itself: read_key would take the answer from redirected input, and a
    // second Ctrl-C would ask the question inside itself.
    KeyRead key = machine.screen.read_key();
    if (key.kind == KeyRead::Kind::ended) throw BatchEnded{130};
    if (key.kind != KeyRead::Kind::key) {
      machine.screen.write(crlf);
      continue;
    }
    const char answer = upper_char(static_cast<char>(key.code));
    machine.screen.write(std::string(1, static_cast<char>(key.code)) + std::string(crlf));
    if (answer == 'Y') throw BatchEnded{130};
    if (answer == 'N') return;
  }
}

// A typed answer up to Enter, echoed, Backspace erasing.
std::string Interpreter::read_answer_line(Input& in) {
  std::string typed;
  for (;;) {
    const KeyRead key = read_key(in);
    if (key.code == '\r' || key.code == '\n') {
      machine.screen.write(crlf);
      return typed;
    }
    if (key.code == 8 || key.code == 127) {
      // On an empty answer Backspace writes nothing, so it cannot eat into the text before the
      // answer.
      if (!typed.empty()) {
        typed.pop_back();
        machine.screen.write("\b \b");
      }
      continue;
    }
    typed += static_cast<char>(key.code);
    machine.screen.write(std::string(1, static_cast<char>(key.code)));
  }
}

// ---- CHOICE's switches ----------------------------------------------------------------------

namespace {

// One switch, "/C:YNM" given as "C:YNM"; false when it is not one of CHOICE's.
bool take_choice_switch(std::string_view switch_text, ChoiceSwitches& choice) {
  // A lone "/" gives '\0', which matches no branch and is refused like an unknown letter.
  const char letter = switch_text.empty() ? '\0' : upper_char(switch_text[0]);
  std::string_view value = switch_text.size() > 1 ? switch_text.substr(1) : std::string_view{};
  if (!value.empty() && value[0] == ':') value.remove_prefix(1);
  if (letter == 'C' && !value.empty()) {
    choice.keys = std::string(value);
  } else if (letter == 'N' && value.empty()) {
    choice.show_keys = false;
  } else if (letter == 'S' && value.empty()) {
    choice.case_sensitive = true;
  } else if (letter == 'T' && value.size() >= 3 && value.size() <= 4 && value[1] == ',' &&
             value.find_first_not_of("0123456789", 2) == std::string_view::npos) {
    // The length test leaves one or two digits after the comma, so stoi cannot throw and the wait
    // is at most 99 seconds: "y,10" passes, "y,100" does not.
    choice.timeout = ChoiceTimeout{value[0], std::stoi(std::string(value.substr(2)))};
  } else {
    return false;
  }
  return true;
}

}  // namespace

ChoiceSwitches parse_choice(std::string_view tail) {
  ChoiceSwitches choice;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i >= tail.size()) break;
    if (tail[i] != '/') {
      choice.text = without_quotes(tail.substr(i));
      break;
    }
    // A '/' ends a switch as a blank does, so "/Ty,10/n" is two switches.
    size_t end = i + 1;
    while (end < tail.size() && tail[end] != ' ' && tail[end] != '\t' && tail[end] != '/') ++end;
    const std::string_view switch_text = tail.substr(i + 1, end - i - 1);
    i = end;
    if (!take_choice_switch(switch_text, choice)) {
      choice.error = "CHOICE: invalid switch - /" + std::string(switch_text);
      return choice;
    }
  }
  // Done after the loop because /S may follow /C: "/C:aB /S" must keep "aB". The default key is
  // checked here for the same reason, as /T may come before /C.
  if (!choice.case_sensitive) choice.keys = upper_case(choice.keys);
  if (choice.timeout && choice_position(choice, choice.timeout->key) == std::string::npos) {
    choice.error = "CHOICE: timeout default not in specified (or default) choices.";
  }
  return choice;
}

std::string choice_prompt(const ChoiceSwitches& choice) {
  std::string shown = choice.text;
  if (!choice.show_keys) return shown;
  if (!shown.empty()) shown += ' ';
  shown += '[';
  for (size_t k = 0; k < choice.keys.size(); ++k) {
    if (k) shown += ',';
    shown += choice.keys[k];
  }
  return shown + "]?";
}

// Only the key is upper-cased, so without /S the keys must already be in upper case.
size_t choice_position(const ChoiceSwitches& choice, char key) {
  return choice.keys.find(choice.case_sensitive ? key : upper_char(key));
}

// ---- Built-ins: keys -------------------------------------------------------------------------

namespace {

void pause_command(Interpreter& run, const CommandCall& call) {
  call.out.write(press_any_key);
  run.read_key(call.in);
  call.out.write(crlf);
}

void choice_command(Interpreter& run, const CommandCall& call) {
  const ChoiceSwitches choice =
      run.dialect == Dialect::cmd ? parse_cmd_choice(call.command.tail) : parse_choice(call.command.tail);
  if (!choice.error.empty()) {
    run.message(choice.error);
    run.errorlevel = 255;
    return;
  }
  call.out.write(choice_prompt(choice));
  const auto& timeout = choice.timeout;
  // Fixed once, before the loop, so wrong keys do not lengthen the wait.
  const std::optional<con::Nanoseconds> deadline =
      timeout ? std::optional<con::Nanoseconds>(run.machine.clock.now() + std::chrono::seconds(timeout->seconds))
              : std::nullopt;
  for (;;) {
    const KeyRead key = run.read_key(call.in, deadline);
    // timed_out comes only when a deadline was given, so `timeout` holds a value here.
    const char c = key.kind == KeyRead::Kind::timed_out ? timeout->key : static_cast<char>(key.code);
    const size_t at = choice_position(choice, c);
    if (at == std::string::npos) {
      run.machine.screen.write("\a");
      continue;
    }
    // Shows the key as the list spells it, so a typed n appears as N. The errorlevel counts from
    // 1: M in "YNM" stands at 2 and gives 3.
    call.out.write(std::string(1, choice.keys[at]) + std::string(crlf));
    run.errorlevel = static_cast<int>(at) + 1;
    return;
  }
}

// MORE shows its input a screen at a time, asking for a key on the keyboard.
void more_command(Interpreter& run, const CommandCall& call) {
  Output& out = call.out;
  const Input& in = call.in;
  std::string text = in.bytes ? *in.bytes : std::string();
  if (!in.bytes) {
    for (;;) {
      // Anything but a key, Ctrl-C included, just ends the typed text here, where read_key would
      // abandon the command or end the batch.
      const KeyRead key = run.machine.screen.read_key();
      if (key.kind != KeyRead::Kind::key || key.code == 0x1a) break;
      text += static_cast<char>(key.code == '\r' ? '\n' : key.code);
    }
  }
  const size_t end_of_file = text.find('\x1a');
  if (end_of_file != std::string::npos) text.resize(end_of_file);
  int lines = 0;
  size_t start = 0;
  // Has no bytes, so the "-- More --" wait reads the keyboard even when the text itself was piped
  // in.
  Input keyboard;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    out.write(text.substr(start, end - start));
    start = end;
    // Asks only if text remains: 24 lines show no question, 30 lines ask once after the 24th.
    if (++lines == 24 && start < text.size()) {
      out.write("-- More --");
      run.read_key(keyboard);
      out.write(crlf);
      lines = 0;
    }
  }
}

}  // namespace

std::span<const BuiltIn> key_commands() {
  static const BuiltIn table[] = {
      {"PAUSE", {}, every_dialect, pause_command, "wait for a key"},
      {"CHOICE", {}, every_dialect, choice_command, "ask for one of a set of keys (/C[:]keys /N /S /T[:]c,nn)"},
      {"MORE", {}, every_dialect, more_command, "show the command's input a screen at a time"},
  };
  return table;
}

}  // namespace runbat
