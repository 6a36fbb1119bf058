// Any batch file, in either dialect, with variables whose values are any
// bytes and a pipe into an episode: the runner neither crashes nor loops for
// ever (its steps and the bytes it may write are bounded, so an input that is
// still slow is a finding of fuzz/run.sh's time limit), and no value starts
// the episode unless the script itself names it (or runs FOR's items, which
// a value may fill, as commands).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/testing/test_platform.h"
#include "runbat/interpreter.h"

namespace {

class SilentScreen final : public runbat::DosScreen {
 public:
  void write(std::string_view) override {}
  void clear() override {}
  runbat::KeyRead read_key(std::optional<con::Nanoseconds>) override {
    // A few keys, then the end of the input.
    if (keys_left_ == 0) return runbat::KeyRead::of(runbat::KeyRead::Kind::ended);
    --keys_left_;
    return runbat::KeyRead::key('y');
  }
  void before_program() override {}
  void after_program() override {}
  bool interrupted() override { return false; }
  bool shows_pc_colours() const override { return false; }
  void set_colours(std::optional<std::uint8_t>) override {}
  void set_title(std::string_view) override {}
  void ask_size(int, int) override {}

 private:
  int keys_left_ = 3;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The first line is the variable's value; the rest is the batch file.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string value = std::string(input.substr(0, split));
  const std::string_view script = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  // A reference in command place may name a program by its value alone
  // (%GAME%); the fuzzed value names none, P and Q do.
  std::string lower_value(value);
  for (char& c : lower_value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower_value.find("shoot") != std::string::npos) return 0;

  // Both dialects: a .CMD file is cmd.exe's whatever it holds, a .BAT file
  // by the rule of dialects.
  con::testing::TestPlatform platform;
  platform.put_file(value.size() % 2 == 0 ? "FUZZ.BAT" : "FUZZ.CMD", script);
  // What one input may write, over all its files: past it the disk is full,
  // as on the PC, so a batch that joins files into each other in a loop ends
  // in its errors at once.
  platform.disk().fill_after(std::uintmax_t{256} << 10);
  SilentScreen screen;
  runbat::Machine machine{screen,           platform.files(), platform.folders(), platform.programs(),
                          platform.clock(), platform.host()};
  runbat::Settings settings;
  settings.environment = {{"V", value}, {"P", "x > EVIL.TXT | shootout"}, {"Q", "shootout"}, {"PATH", "C:\\"}};
  settings.runner_path = "/runbat";
  settings.find_episode = [](const std::string& e) -> std::optional<std::string> { return "/" + e; };
  settings.most_steps = 1000;  // with the disk bound, an input stays well under a second
  runbat::run_batch(machine, settings, "FUZZ", {"A", "B"});

  std::string lower(script);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // cmd.exe's references to Q too: !Q!, %Q:~0%, and CALL's second replacement (%%).
  const bool named = lower.find("shoot") != std::string::npos || lower.find("%q") != std::string::npos ||
                     lower.find("!q") != std::string::npos || lower.find("%%") != std::string::npos;
  for (const con::ProgramStart& start : platform.program_log().started) {
    if (start.program == "/shootout" && !named) std::abort();
  }
  return 0;
}
