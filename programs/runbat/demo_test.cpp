// The demo adventure, demo/ADVENT.BAT, played to both of its endings with
// stand-ins for the episodes that hand off as the real ones do: countdown
// takes the minutes off DIEH and DIEM and writes TEMP.BAT, or runs
// "quit timeover" through COMSPEC /C; the other two write their one line.
#include <gtest/gtest.h>

#include <fstream>

#include "runbat/runbat_test_support.h"

namespace runbat::testing {
namespace {

// Three steps up from this source file: programs/runbat, then programs, then the root that holds
// demo. Moving the file to another depth breaks this path.
const std::filesystem::path demo = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "demo";

// The "=" is part of the comparison, so a longer name that merely begins with `name` does not
// match. An absent name gives an empty string, on which the std::stoi calls below would throw.
std::string value_in(const con::ProgramStart& start, const std::string& name) {
  for (const std::string& entry : start.environment) {
    if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
  }
  return {};
}

struct DemoRun {
  BatchMachine machine{demo};
  std::vector<std::string> quits;

  // The handler keeps `this` but copies the two flags, since it runs long after the constructor's
  // parameters are gone. The object must therefore stay where it was built.
  explicit DemoRun(bool repair_works, bool duel_won) {
    machine.platform.program_log().on_start = [this, repair_works, duel_won](const con::ProgramStart& start) {
      const auto folder = machine.real.path() / start.folder;
      // Opening the stream already creates or empties TEMP.BAT, whichever program is started.
      std::ofstream temp(folder / "TEMP.BAT", std::ios::binary);
      const std::string program = std::filesystem::path(start.program).filename();
      if (program == "countdown") {
        // Time is counted in minutes: DIEH 1 and DIEM 5 with an argument of 20 leave 65 - 20 = 45,
        // written back as DIEH 0 and DIEM 45. Exactly 0 already counts as time over.
        int left = std::stoi(value_in(start, "DIEH")) * 60 + std::stoi(value_in(start, "DIEM")) -
                   std::stoi(start.arguments.at(0));
        if (left <= 0) {
          // The stream is closed and the file removed before the nested run, so that run finds no
          // half-made TEMP.BAT.
          temp.close();
          std::filesystem::remove(folder / "TEMP.BAT");
          // What COMSPEC /C does with it: a runner of its own in the same folder.
          quits.push_back("quit timeover");
          // This runs to its end inside the start of countdown, on the same machine and settings,
          // before countdown itself reports exit code 0.
          run_command_line(machine.machine, machine.settings, "quit timeover");
        } else {
          temp << "@echo off\r\nset DIEH=" << left / 60 << "\r\nset DIEM=" << left % 60 << "\r\n";
        }
      } else if (program == "commrepair") {
        // A failed repair writes just an empty line, so COMMUNICATOR is not set by this hand-off.
        temp << (repair_works ? "set COMMUNICATOR=A \r\n" : "\r\n");
      } else {
        // A program with any other name lands here and is treated as the duel.
        temp << (duel_won ? "set ORUN=F1 \r\n" : "set ORUN=WINS \r\n");
      }
      return con::ProgramEnd::exited_with(0);
    };
    machine.settings.environment.clear();
  }
};

// Steps back over n + 1 newlines, because the text's final newline is the first one found. For
// "a\nb\nc\n" and n = 1 it stops at the newline after b and returns "c\n". Text with too few
// newlines is returned whole.
std::string last_lines(const std::string& text, int n) {
  size_t at = text.size();
  for (int i = 0; i <= n && at != std::string::npos && at > 0; ++i) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

TEST(Demo, StraightToTheDutiesTheGoodEndingIsReachedAtTheDefaultTime) {
  DemoRun run(true, true);
  run.machine.screen.type("n    ");
  const RunEnd end = run.machine.run("ADVENT.BAT");
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(run.quits.empty());
  EXPECT_EQ(last_lines(run.machine.screen.text(), 3),
            "The rescue ship docks before the reactor fails. You are saved.\n\n== The end. ==\n");
  EXPECT_FALSE(run.machine.platform.file_bytes("TEMP.BAT"));
}

// The typed "y" is the one difference from the run before. The list must hold exactly one quit,
// and the saved ending must be absent, which shows that the outer run did not carry on with the
// story after the nested one.
TEST(Demo, SearchingTheQuartersFirstRunsTheClockDownDuringTheDuel) {
  DemoRun run(true, true);
  run.machine.screen.type("y    ");
  run.machine.run("ADVENT.BAT");
  EXPECT_EQ(run.quits, std::vector<std::string>{"quit timeover"});
  const std::string text = run.machine.screen.text();
  EXPECT_NE(text.find("*** Your adventure is over: time ran out."), std::string::npos);
  EXPECT_EQ(text.find("You are saved"), std::string::npos);
  EXPECT_EQ(run.machine.platform.file_bytes("QUIT.TXT"), "timeover\r\n");
}

// Each run turns off one flag, so either ending is reached with the other program succeeding.
TEST(Demo, ALostDuelAndABrokenCommunicatorHaveTheirOwnEndings) {
  DemoRun lost(true, false);
  lost.machine.screen.type("n    ");
  lost.machine.run("ADVENT.BAT");
  EXPECT_NE(lost.machine.screen.text().find("The station drifts on without you."), std::string::npos);
  DemoRun alone(false, true);
  alone.machine.screen.type("n    ");
  alone.machine.run("ADVENT.BAT");
  EXPECT_NE(alone.machine.screen.text().find("The boards burn out."), std::string::npos);
  EXPECT_NE(alone.machine.screen.text().find("no ship is coming"), std::string::npos);
}

TEST(Demo, ShowsOnlyTheStory) {
  DemoRun run(true, true);
  run.machine.screen.type("n    ");
  run.machine.run("ADVENT.BAT");
  const std::string text = run.machine.screen.text();
  // The hand-off file's name, the variables passed through it and the DOS prompt would show up if
  // a command were echoed.
  for (const char* debugging : {"TEMP.BAT", "DIEH", "COMMUNICATOR=", "ORUN=", "C:\\>"}) {
    EXPECT_EQ(text.find(debugging), std::string::npos) << debugging;
  }
}

}  // namespace
}  // namespace runbat::testing
