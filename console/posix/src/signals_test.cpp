#include "signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace con::signals {
namespace {

// The handlers over a pipe for the records and one for what they write.
struct Installed {
  // `out_fd`: where the reset goes, by default the output pipe.
  explicit Installed(int out_fd = -1) {
    EXPECT_EQ(pipe2(records, O_CLOEXEC | O_NONBLOCK), 0);
    EXPECT_EQ(pipe2(output, O_CLOEXEC | O_NONBLOCK), 0);
    handlers.emplace(records[1], out_fd >= 0 ? out_fd : output[1]);
  }
  ~Installed() {
    handlers.reset();
    for (int fd : {records[0], records[1], output[0], output[1]}) close(fd);
  }
  std::string written() {
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(output[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  int records[2] = {-1, -1};
  int output[2] = {-1, -1};
  std::optional<Handlers> handlers;
};

TEST(Signals, TheResetMustFitItsBuffer) {
  Installed h;
  h.handlers->set_reset(std::string(reset_capacity, 'x'));
  EXPECT_THROW(h.handlers->set_reset(std::string(reset_capacity + 1, 'x')), std::length_error);
}

TEST(Signals, ARequestDuringAFrameWaitsForItsEnd) {
  Installed h;
  h.handlers->set_reset("RESET");
  h.handlers->set_owned(true);
  h.handlers->begin_frame();
  raise(SIGTERM);
  EXPECT_EQ(h.handlers->end_frame(), SIGTERM);
  EXPECT_EQ(h.written(), "");  // the frame's writer gives the terminal back, not the handler
  EXPECT_EQ(h.handlers->end_frame(), 0);
}

// Run in a child process: each ends the program there.
TEST(SignalsDeathTest, WhatEndsAtOnceEvenDuringAFrame) {
  const auto during_a_frame = [](int first, int second) {
    Installed h;
    h.handlers->begin_frame();
    raise(first);
    if (second) raise(second);
  };
  // A second request: the output may be stuck, the user asks again.
  EXPECT_EXIT(during_a_frame(SIGINT, SIGTERM), testing::KilledBySignal(SIGTERM), "");
  EXPECT_EXIT(during_a_frame(SIGSEGV, 0), testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EXIT(during_a_frame(SIGFPE, 0), testing::KilledBySignal(SIGFPE), "");
}

// The reset goes to standard error here, where the death test reads it.
TEST(SignalsDeathTest, AnOwnedTerminalGetsTheResetBeforeTheEnd) {
  const auto ended_by = [](int sig, bool owned) {
    Installed h(STDERR_FILENO);
    h.handlers->set_reset("RESET");
    h.handlers->set_owned(owned);
    raise(sig);
  };
  EXPECT_EXIT(ended_by(SIGHUP, true), testing::KilledBySignal(SIGHUP), "^RESET$");
  EXPECT_EXIT(ended_by(SIGUSR1, true), testing::KilledBySignal(SIGUSR1), "^RESET$");
  EXPECT_EXIT(ended_by(SIGRTMIN + 1, true), testing::KilledBySignal(SIGRTMIN + 1), "^RESET$");
  EXPECT_EXIT(ended_by(SIGTERM, false), testing::KilledBySignal(SIGTERM), "^$");
}

TEST(Signals, WhileACommandRunsInterruptsAreIgnoredAndEndingsHeld) {
  Installed h;
  h.handlers->begin_command();
  raise(SIGINT);
  raise(SIGQUIT);
  raise(SIGHUP);
  EXPECT_EQ(h.handlers->end_command(), SIGHUP);
  EXPECT_EQ(h.handlers->end_command(), 0);
}

// A process group of its own, waiting to be ended, once it is ready.
pid_t start_group() {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    // As a command is started: the program's handlers are not its own.
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
    for (;;) pause();
  }
  setpgid(child, child);
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  return child;
}

int ended_by(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(Signals, AnEndingWhileACommandRunsIsPassedOnToItsGroup) {
  Installed h;
  h.handlers->begin_command();
  const pid_t command = start_group();
  {
    const ChildForwarding forwarding(command);
    raise(SIGTERM);
    EXPECT_EQ(ended_by(command), SIGTERM);
  }
  EXPECT_EQ(h.handlers->end_command(), SIGTERM);
}

TEST(Signals, AnEndingBeforeTheCommandStartedIsPassedOnOnceItHas) {
  Installed h;
  h.handlers->begin_command();
  raise(SIGHUP);
  const pid_t command = start_group();
  {
    const ChildForwarding forwarding(command);
    EXPECT_EQ(ended_by(command), SIGHUP);
  }
  EXPECT_EQ(h.handlers->end_command(), SIGHUP);
}

}  // namespace
}  // namespace con::signals
