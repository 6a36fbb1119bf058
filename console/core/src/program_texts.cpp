#include <string>

#include "console/run_program.h"

namespace con {

namespace {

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
    "  EPISODES_SCREEN_COLOURS\n"
    "                    pc or terminal: the colours of the screen lines are\n"
    "                    written into (runbat sets pc on its black screen)\n"
    "  COLORTERM, TERM   what the terminal can do\n"
    "  LC_ALL, LC_CTYPE, LANG\n"
    "                    a UTF-8 locale shows the PC's glyphs, any other ASCII\n";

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

}  // namespace con
