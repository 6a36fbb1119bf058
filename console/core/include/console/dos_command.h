#pragma once
// What a DOS command line given to run_shell_command comes to on this system,
// worked out without any I/O. `echo` with its redirection is read on the text
// as written, before any %NAME% is replaced, so a variable's value can never
// move the target or add a command; everything else goes to /bin/sh with each
// value passed as an argument of its own, never as script text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace con {

// The interpreter's own complaints about an echo's file.
inline constexpr std::string_view file_creation_error = "File creation error";
inline constexpr std::string_view insufficient_disk_space = "Insufficient disk space";

// The value of an environment variable, nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// `echo TEXT > FILE`: write `bytes` (with their CR LF) to FILE, replacing it.
struct EchoToFile {
  std::string file_name;  // upper-cased plain name in the current directory
  std::string bytes;
  friend bool operator==(const EchoToFile&, const EchoToFile&) = default;
};

// /bin/sh -c `script` sh `arguments`...: each %NAME% of the command became a
// positional parameter ("$1", "${10}") whose value is in `arguments`.
struct ShellScript {
  std::string script;
  std::vector<std::string> arguments;
  friend bool operator==(const ShellScript&, const ShellScript&) = default;
};

// An empty command: an interactive /bin/sh until the user leaves it.
struct InteractiveShell {
  friend bool operator==(const InteractiveShell&, const InteractiveShell&) = default;
};

// An `echo` redirected in a way that could let a value choose the file (a
// path, a %NAME% in the target, more than one ">"): nothing runs and the
// interpreter shows `message`, as DOS shows its own complaints.
struct RefusedCommand {
  std::string message;
  friend bool operator==(const RefusedCommand&, const RefusedCommand&) = default;
};

using DosCommand = std::variant<EchoToFile, ShellScript, InteractiveShell, RefusedCommand>;

DosCommand translate_dos_command(std::string_view command_line, const EnvironmentLookup& lookup);

}  // namespace con
