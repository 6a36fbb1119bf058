#pragma once
// What the batch runner's tests share: a screen that keeps a transcript and
// takes scripted keys, and a machine over the test platform with its real
// file and folder calls in a scratch copy of the fixture folder.

#include <deque>
#include <filesystem>
#include <string>

#include "console/test_support/real_folder.h"
#include "console/testing/test_platform.h"
#include "runbat/dos_screen.h"
#include "runbat/interpreter.h"

namespace runbat::testing {

class TranscriptScreen final : public DosScreen {
 public:
  void write(std::string_view bytes) override { transcript += bytes; }
  // A clear takes the whole screen, in the PC's colours, as on the console.
  void clear() override {
    transcript += "<CLS>";
    pc_colours = true;
  }
  bool shows_pc_colours() const override { return pc_colours; }
  KeyRead read_key(std::optional<con::Nanoseconds> deadline) override {
    while (!keys.empty()) {
      const KeyRead key = keys.front();
      keys.pop_front();
      if (key.kind != KeyRead::Kind::timed_out || deadline) return key;
    }
    return KeyRead::of(KeyRead::Kind::ended);
  }
  void before_program() override { ++programs; }
  void after_program() override {}
  bool interrupted() override { return false; }  // Ctrl-C comes as a key read's here
  void set_colours(std::optional<std::uint8_t> attribute) override {
    transcript += attribute ? "<COLOR " + std::to_string(*attribute) + ">" : std::string("<COLOR>");
  }
  void set_title(std::string_view title) override { transcript += "<TITLE " + std::string(title) + ">"; }
  void ask_size(int columns, int rows) override {
    transcript += "<MODE " + std::to_string(columns) + "," + std::to_string(rows) + ">";
  }

  void type(std::string_view text) {
    for (char c : text) keys.push_back(KeyRead::key(static_cast<std::uint8_t>(c)));
  }
  // The transcript with CR LF as LF, as the fixtures are written.
  std::string text() const;

  std::string transcript;
  std::deque<KeyRead> keys;
  int programs = 0;
  bool pc_colours = false;
};

struct BatchMachine {
  explicit BatchMachine(const std::filesystem::path& fixtures);
  RunEnd run(const std::string& batch, const std::vector<std::string>& arguments = {});
  RunEnd run_line(const std::string& line);

  con::testing::TestPlatform platform;
  con::testing::RealFolder real{platform};
  TranscriptScreen screen;
  Machine machine{screen, platform.files(), platform.folders(), platform.programs(), platform.clock(), platform.host()};
  Settings settings;
};

}  // namespace runbat::testing
