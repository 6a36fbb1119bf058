// The batch runner's program starts: how a program ended comes back as it
// ended, in the folder below the root it was started in, with only the
// environment given.
#include "console/posix/programs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "console/fatal.h"
#include "console/test_support/scratch_folder.h"

namespace con {
namespace {

TEST(PosixProcessRunner, GivesBackHowTheProgramEnded) {
  testing::ScratchFolder root;
  std::filesystem::create_directory(root.path() / "SUB");
  PosixProcessRunner runner(root.path());
  const struct {
    std::string script;
    ProgramEnd end;
  } cases[] = {
      {"exit 3", ProgramEnd::exited_with(3)},
      {"kill -INT $$", ProgramEnd::signalled_by(SIGINT)},
      {"kill -TERM $$", ProgramEnd::signalled_by(SIGTERM)},
      {"printf '%s' \"$V\" > \"$(basename \"$PWD\")\"", ProgramEnd::exited_with(0)},
  };
  for (const auto& c : cases) {
    const ProgramEnd end = runner.run(ProgramStart{"/bin/sh", {"-c", c.script}, {"V=only this"}, "SUB"});
    EXPECT_EQ(end, c.end) << c.script;
  }
  EXPECT_EQ(root.file("SUB/SUB"), "only this");
}

TEST(PosixProcessRunner, AProgramThatCannotStartIsTheErrorOfTheRefusal) {
  testing::ScratchFolder root;
  root.put_file("plain", "not a program");
  PosixProcessRunner runner(root.path());
  EXPECT_EQ(runner.run(ProgramStart{(root.path() / "missing").string(), {}, {}, ""}),
            ProgramEnd::not_started(error::file_not_found));
  EXPECT_EQ(runner.run(ProgramStart{(root.path() / "plain").string(), {}, {}, ""}),
            ProgramEnd::not_started(error::path_file_access));
}

}  // namespace
}  // namespace con
