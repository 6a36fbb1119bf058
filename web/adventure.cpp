// The web page's module: the four programs over the page's machine. The
// page's script opens it, puts drive C:'s files in, plays a batch file with
// the batch runner and types into it; the module tells the page what to draw,
// sound and store (console/web/src/bridge.js).
#include <emscripten.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commrepair/commrepair.h"
#include "console/web/page.h"
#include "countdown/countdown.h"
#include "runbat/console_screen.h"
#include "runbat/interpreter.h"
#include "shootout/shootout.h"

// The demo adventure's files, made into the module by the build.
std::vector<std::pair<std::string, std::string>> demo_files();

namespace {

// COMSPEC for the programs the runner starts: their commands reach it again.
constexpr const char* runner_path = "/runbat";

// An episode, which takes nothing but its console.
con::web::PageProgram episode(std::string name, con::DisplayMode mode, void (*logic)(con::Console&)) {
  return {std::move(name), mode, false, [logic](con::Console& console, con::RunnerPlatform&, const con::ProgramStart&) {
            logic(console);
            return 0;
          }};
}

bool is_episode(const std::string& name) { return name == "shootout" || name == "commrepair" || name == "countdown"; }

std::vector<std::pair<std::string, std::string>> variables(const std::vector<std::string>& environment) {
  std::vector<std::pair<std::string, std::string>> result;
  for (const std::string& entry : environment) {
    const size_t equals = entry.find('=');
    if (equals != std::string::npos && equals > 0)
      result.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
  }
  return result;
}

// runbat BATCHFILE [ARGUMENTS...] or runbat /C LINE, as on the real machine.
int run_batch_runner(con::Console& console, con::RunnerPlatform& platform, const con::ProgramStart& start) {
  runbat::ConsoleScreen screen(console, platform);
  runbat::Machine machine{screen,           platform.files(), platform.folders(), platform.programs(),
                          platform.clock(), platform.host()};
  runbat::Settings settings;
  settings.environment = variables(start.environment);
  settings.runner_path = runner_path;
  settings.find_episode = [](const std::string& name) -> std::optional<std::string> {
    if (is_episode(name)) return name;
    return std::nullopt;
  };
  const std::vector<std::string>& arguments = start.arguments;
  if (arguments.empty()) return 0;
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (arguments[0] != "/C" && arguments[0] != "/c")
    return runbat::run_batch(machine, settings, arguments[0], rest).status;
  std::string line;
  for (size_t i = 0; i < rest.size(); ++i) line += (i > 0 ? " " : "") + rest[i];
  return runbat::run_command_line(machine, settings, line).status;
}

std::vector<con::web::PageProgram> page_programs() {
  return {
      episode("shootout", con::DisplayMode::full_screen(24), shootout::run_shootout),
      episode("commrepair", con::DisplayMode::full_screen(25), commrepair::run_commrepair),
      episode("countdown", con::DisplayMode::inline_lines(), countdown::run_countdown),
      {"runbat", runbat::ConsoleScreen::lines(), true, run_batch_runner},
  };
}

// The one page the module serves, from adventure_open on.
std::unique_ptr<con::web::Page> page;

}  // namespace

extern "C" {

// A fresh machine with an empty drive C:; for tests a `clock_speed` above 1
// and a fixed time of day (seconds after midnight; negative: the real one).
EMSCRIPTEN_KEEPALIVE void adventure_open(double clock_speed, double time_of_day) {
  con::web::PageOptions options{clock_speed, std::nullopt};
  if (time_of_day >= 0) options.time_of_day = static_cast<std::int64_t>(time_of_day);
  page = std::make_unique<con::web::Page>(page_programs(), options);
}

EMSCRIPTEN_KEEPALIVE int adventure_put_file(const char* path, const char* bytes, int length) {
  return page && page->put_file(path, std::string_view(bytes, static_cast<size_t>(length))) ? 1 : 0;
}

// The demo adventure's files onto drive C:.
EMSCRIPTEN_KEEPALIVE void adventure_put_demo() {
  if (!page) return;
  for (const auto& [name, bytes] : demo_files()) page->put_file(name, bytes);
}

EMSCRIPTEN_KEEPALIVE void adventure_keys(const char* bytes, int length) {
  if (page) page->feed_keys(std::string_view(bytes, static_cast<size_t>(length)));
}

EMSCRIPTEN_KEEPALIVE void adventure_send_disk() {
  if (page) page->send_disk();
}

// Plays `batch` (its name in `folder`, which is drive C:'s root for the run)
// until it ends; the batch runner's exit status.
EMSCRIPTEN_KEEPALIVE int adventure_play(const char* folder, const char* batch) {
  if (!page) return 70;
  return page->run(con::ProgramStart{"runbat", {batch}, {}, folder});
}
}
