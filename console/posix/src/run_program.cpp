#include "console/posix/run_program.h"

#include <cstdio>
#include <exception>
#include <string>

#include "console/posix/platform.h"
#include "console/posix/terminal_capabilities.h"

namespace con {

namespace {

constexpr int cannot_start_status = 70;  // EX_SOFTWARE of sysexits.h

// Read by every program: the machine layer chooses the sound, the colours and
// the glyphs from these.
constexpr std::string_view shared_settings =
    "Settings (environment variables):\n"
    "  EPISODES_SOUND    alsa, bell or none: where tones go (unset: alsa, or bell\n"
    "                    when SSH_CONNECTION is set)\n"
    "  EPISODES_COLOURS  16, 256 or truecolor: the colours sent (unset: chosen\n"
    "                    from COLORTERM and TERM)\n"
    "  EPISODES_BLINK    native, drawn or off: how blinking text is shown\n"
    "  EPISODES_REPEAT   on or off: send runs of equal cells as one repeat\n"
    "  COLORTERM, TERM   what the terminal can do\n"
    "  LC_ALL, LC_CTYPE, LANG\n"
    "                    a UTF-8 locale shows the PC's glyphs, any other ASCII\n";

// Standard output may be a pipe or a full disk: a text not written is a failure.
bool write_to_standard_output(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written;
}

// A full screen needs the cursor placed; on a terminal that cannot (TERM=dumb
// or none) the program says so instead of filling it with escape sequences.
int refuse_terminal(std::string_view program, const std::string& terminal_type) {
  const std::string which = terminal_type.empty() ? "TERM is not set" : "TERM=" + terminal_type;
  std::fprintf(stderr, "%s: this terminal (%s) cannot place the cursor; run it in one that can, such as xterm.\n",
               std::string(program).c_str(), which.c_str());
  return 1;
}

}  // namespace

ProgramRequest program_request(int argc, const char* const* argv) {
  if (argc != 2) return ProgramRequest::play;
  const std::string_view argument = argv[1];
  if (argument == "--help" || argument == "-h") return ProgramRequest::help;
  if (argument == "--version") return ProgramRequest::version;
  return ProgramRequest::play;
}

std::string help_text(const ProgramInfo& info) {
  std::string text;
  text.append(info.name).append(" - ").append(info.summary).append("\n\n");
  text.append(info.usage).append("\n");
  text.append(shared_settings);
  text.append(
      "\nExit status: 0 when the episode ends; 1 when piped input runs out or the\n"
      "terminal cannot place the cursor; 128+n when signal n ends it; 70 when it\n"
      "cannot start.\n");
  text.append("See man 6 ").append(info.name).append(".\n");
  return text;
}

std::string version_text(const ProgramInfo& info) {
  return std::string(info.name) + " (episodes) " + EPISODES_VERSION + "\n";
}

int run_program(const ProgramInfo& info, DisplayMode mode, int argc, char** argv,
                const std::function<void(Console&)>& episode) {
  // Answered before the terminal or any file is touched.
  switch (program_request(argc, argv)) {
    case ProgramRequest::help: return write_to_standard_output(help_text(info)) ? 0 : 1;
    case ProgramRequest::version: return write_to_standard_output(version_text(info)) ? 0 : 1;
    case ProgramRequest::play: break;
  }
  const StartFacts facts = learn_at_start();
  if (mode.kind == DisplayMode::Kind::full_screen && facts.output_is_terminal && !facts.terminal.places_cursor) {
    return refuse_terminal(info.name, facts.settings.terminal_type);
  }
  try {
    PosixPlatform platform(mode, argc, argv, facts.settings, facts.style());
    Console console(platform, mode);
    return run_episode(console, episode);
  } catch (const std::exception& failure) {
    // The machine could not be set up (no descriptors left, no memory): the
    // terminal is already given back by the unwinding, and one line says why.
    std::fprintf(stderr, "%s: cannot start: %s\n", std::string(info.name).c_str(), failure.what());
    return cannot_start_status;
  }
}

}  // namespace con
