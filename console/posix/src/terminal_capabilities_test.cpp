#include "console/posix/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace con {
namespace {

// The system's own database, where the test machine has these entries.
TEST(TerminalCapabilities, SystemTerminfoReadsTheEntry) {
  const auto xterm = system_terminfo_entry("xterm-256color");
  if (!xterm) GTEST_SKIP() << "no xterm-256color entry on this machine";
  EXPECT_TRUE(xterm->cup);
  EXPECT_TRUE(xterm->bce);
  EXPECT_EQ(xterm->colors, 256);
  const auto dumb = system_terminfo_entry("dumb");
  ASSERT_TRUE(dumb);
  EXPECT_FALSE(dumb->cup);
  EXPECT_FALSE(system_terminfo_entry("no-such-terminal-anywhere"));
  EXPECT_FALSE(system_terminfo_entry(""));
}

}  // namespace
}  // namespace con
