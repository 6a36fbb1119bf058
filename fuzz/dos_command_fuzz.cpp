// Any command line with any variable values: the translation never lets a
// value reach the script text or the target file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "console/dos_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The first line is the command; every variable's value is the rest, which
  // carries a marker that must never show up where it could act.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string_view command = input.substr(0, split);
  const std::string value =
      "\x01MARK" + std::string(split == std::string_view::npos ? std::string_view{} : input.substr(split + 1));
  const con::EnvironmentLookup lookup = [&](std::string_view) { return std::optional<std::string>(value); };

  // The marker is the values' alone: a command that holds its first byte
  // proves nothing.
  if (command.find('\x01') != std::string_view::npos) return 0;
  const con::DosCommand result = con::translate_dos_command(command.substr(0, 124), lookup);
  if (const auto* script = std::get_if<con::ShellScript>(&result)) {
    if (script->script.find("\x01MARK") != std::string::npos) std::abort();
  } else if (const auto* echo = std::get_if<con::EchoToFile>(&result)) {
    if (echo->file_name.find('/') != std::string::npos || echo->file_name.find('\x01') != std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
