#include "console/dos_command.h"

#include <algorithm>

#include "console/ascii.h"

namespace con {

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view echo_is_on = "ECHO is on";

bool all_blank(std::string_view text) { return std::all_of(text.begin(), text.end(), is_command_blank); }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_command_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_command_blank(text.back())) text.remove_suffix(1);
  return text;
}

// ---- %NAME% references ----------------------------------------------------------------

// Splits a command into literal characters and %NAME% references, in order.
// "%%" is a literal "%", and so is a "%" with no closing one.
template <typename Literal, typename Reference>
void for_each_piece(std::string_view text, Literal on_literal, Reference on_reference) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const size_t close = c == '%' ? text.find('%', i + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      on_literal(c);
      ++i;
    } else if (close == i + 1) {
      on_literal('%');
      i += 2;
    } else {
      // Names are upper case, as the DOS environment keeps them.
      on_reference(ascii_upper(text.substr(i + 1, close - i - 1)));
      i = close + 1;
    }
  }
}

std::string value_of(const std::string& name, const EnvironmentLookup& lookup) {
  return lookup(name).value_or(std::string());
}

std::string expand_as_data(std::string_view text, const EnvironmentLookup& lookup) {
  std::string result;
  for_each_piece(
      text, [&](char c) { result += c; }, [&](const std::string& name) { result += value_of(name, lookup); });
  return result;
}

// ---- echo with a redirection ------------------------------------------------------------

struct EchoParts {
  bool dot = false;       // "echo." writes an empty line when no text follows
  std::string_view rest;  // everything after "echo " or "echo."
};

// "echo" followed by a blank, ".", or ">" directly; nothing else is echo.
std::optional<EchoParts> match_echo(std::string_view command) {
  constexpr std::string_view word = "ECHO";
  if (command.size() <= word.size() || ascii_upper(command.substr(0, word.size())) != word) return std::nullopt;
  const char next = command[word.size()];
  if (is_command_blank(next)) return EchoParts{false, command.substr(word.size() + 1)};
  if (next == '.') return EchoParts{true, command.substr(word.size() + 1)};
  if (next == '>') return EchoParts{false, command.substr(word.size())};
  return std::nullopt;
}

// A plain file name of the current directory: no path, no device, no pattern,
// nothing a variable could fill in.
bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || std::string_view(" /\\:*?\"<>|%").find(c) != std::string_view::npos;
  });
}

std::string echo_bytes(const EchoParts& echo, std::string_view text, const EnvironmentLookup& lookup) {
  const std::string expanded = expand_as_data(text, lookup);
  if (all_blank(expanded)) return std::string(echo.dot ? "" : echo_is_on) + std::string(line_end);
  return expanded + std::string(line_end);
}

// ---- Everything else: a /bin/sh script -------------------------------------------------

// Copies the command into a script, turning each %NAME% into a positional
// parameter quoted to suit where it stands (outside quotes, inside "..." or
// inside '...'), so the value arrives whole and is never parsed by the shell.
class ScriptBuilder {
 public:
  explicit ScriptBuilder(const EnvironmentLookup& lookup) : lookup_(lookup) {}

  void literal(char c) {
    script_ += c;
    if (escaped_) {
      escaped_ = false;
      return;
    }
    switch (quoting_) {
      case Quoting::none:
        if (c == '\\') escaped_ = true;
        else if (c == '\'') quoting_ = Quoting::single;
        else if (c == '"') quoting_ = Quoting::dual;
        break;
      case Quoting::single:
        if (c == '\'') quoting_ = Quoting::none;
        break;
      case Quoting::dual:
        if (c == '\\') escaped_ = true;
        else if (c == '"') quoting_ = Quoting::none;
        break;
    }
  }

  void reference(const std::string& name) {
    const std::string n = std::to_string(parameter_for(name));
    // A backslash just before stood for itself: pair it so it escapes nothing of ours.
    if (escaped_) {
      script_ += '\\';
      escaped_ = false;
    }
    switch (quoting_) {
      case Quoting::none: script_ += n.size() == 1 ? "\"$" + n + "\"" : "\"${" + n + "}\""; break;
      case Quoting::dual: script_ += "${" + n + "}"; break;
      case Quoting::single: script_ += "'\"${" + n + "}\"'"; break;
    }
  }

  ShellScript result() && { return ShellScript{std::move(script_), std::move(arguments_)}; }

 private:
  enum class Quoting { none, single, dual };

  // The same name always stands for the same parameter.
  size_t parameter_for(const std::string& name) {
    const auto known = std::find(names_.begin(), names_.end(), name);
    if (known != names_.end()) return static_cast<size_t>(known - names_.begin()) + 1;
    names_.push_back(name);
    arguments_.push_back(value_of(name, lookup_));
    return names_.size();
  }

  const EnvironmentLookup& lookup_;
  std::string script_;
  std::vector<std::string> names_;
  std::vector<std::string> arguments_;
  Quoting quoting_ = Quoting::none;
  bool escaped_ = false;
};

ShellScript shell_script(std::string_view command, const EnvironmentLookup& lookup) {
  ScriptBuilder builder(lookup);
  for_each_piece(
      command, [&](char c) { builder.literal(c); }, [&](const std::string& name) { builder.reference(name); });
  return std::move(builder).result();
}

}  // namespace

DosCommand translate_dos_command(std::string_view command_line, const EnvironmentLookup& lookup) {
  if (command_line.empty()) return InteractiveShell{};
  std::string_view command = command_line;
  while (!command.empty() && is_command_blank(command.front())) command.remove_prefix(1);

  const std::optional<EchoParts> echo = match_echo(command);
  // Pipes and input redirection are the shell's business; plain echo is too.
  if (!echo || echo->rest.find_first_of("|<") != std::string_view::npos ||
      echo->rest.find('>') == std::string_view::npos) {
    return shell_script(command_line, lookup);
  }

  const size_t arrow = echo->rest.find('>');
  if (echo->rest.find('>', arrow + 1) != std::string_view::npos)
    return RefusedCommand{std::string(file_creation_error)};
  const std::string_view target = trim_blanks(echo->rest.substr(arrow + 1));
  if (!is_plain_file_name(target)) return RefusedCommand{std::string(file_creation_error)};
  return EchoToFile{ascii_upper(target), echo_bytes(*echo, echo->rest.substr(0, arrow), lookup)};
}

}  // namespace con
