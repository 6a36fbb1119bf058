#include "console/vt/window_requests.h"

#include <gtest/gtest.h>

#include <string>

namespace con::vt {
namespace {

// Whatever the text holds, exactly one sequence is sent: no ESC, BEL or C1
// code of its own reaches the terminal.
TEST(WindowTitle, TextIsDataInsideOneSequence) {
  const std::string title = title_sequence("a\x1b]0;x\a\x1b[2J\x9b\x07z", true);
  EXPECT_EQ(title.find('\x1b', 1), std::string::npos);
  EXPECT_EQ(title.find('\a'), title.size() - 1);
  EXPECT_EQ(title.rfind("\x1b]2;a ]0;x  [2J", 0), 0u) << title;
  EXPECT_EQ(title.find("\xc2\x9b"), std::string::npos);
}

TEST(WindowTitle, Cp437GlyphsShowAsUtf8OrAsciiAndLongTextIsCut) {
  EXPECT_EQ(title_sequence("Caf\x82", true), "\x1b]2;Caf\xc3\xa9\a");
  EXPECT_EQ(title_sequence("\xc4\xc4", false), "\x1b]2;--\a");
  EXPECT_EQ(title_sequence(std::string(300, 'x'), true).size(), 4 + longest_title + 1);
}

}  // namespace
}  // namespace con::vt
