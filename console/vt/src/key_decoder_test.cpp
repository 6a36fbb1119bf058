#include "console/vt/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace con {
namespace {

using std::chrono::milliseconds;

constexpr Nanoseconds t0 = std::chrono::seconds(100);

std::vector<Key> keys_at(KeyDecoder& decoder, Nanoseconds now) {
  std::vector<Key> keys;
  while (auto key = decoder.next(now)) keys.push_back(*key);
  return keys;
}

Key ch(int c) { return Key::character(static_cast<std::uint8_t>(c)); }
const Key enter = Key::enter();
const Key bs = Key::backspace();
const Key esc = Key::escape();

// Bytes that all arrive at once, decoded long after.
TEST(KeyDecoder, BytesArrivingTogether) {
  const struct {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"ab1 ", {ch('a'), ch('b'), ch('1'), ch(' ')}},
      {"\r", {enter}},
      {"\n", {enter}},
      {"a\r\nb", {ch('a'), enter, ch('b')}},
      {"\r\r", {enter, enter}},
      {"\n\n", {enter, enter}},
      {"\n\r", {enter, enter}},
      {"\x7f\x08", {bs, bs}},
      {"\x04\t", {ch(4), ch(9)}},
      {"\x1b[D\x1bOD\x1b[1D", {Key::left(), Key::left(), Key::left()}},
      {"\x1b[A\x1b[B\x1bOC", {ch(0), ch(0), ch(0)}},
      {"\x1b[15~x", {ch(0), ch('x')}},
      {"\x1b[1;5D", {ch(0)}},
      {"\x1bOP", {ch(0)}},
      {"\x1bx", {ch(0)}},
      {"\x1b\x1b[D", {esc, Key::left()}},
      {"\x1b", {esc}},
      // Escape then Enter, however fast: two keys.
      {"abc\x1b\r", {ch('a'), ch('b'), ch('c'), esc, enter}},
      {"\x1b\n", {esc, enter}},
      // Glyphs whose codes are also keys' are characters: note, arrow, bullet.
      {"\xe2\x99\xaa\xe2\x86\x90\xe2\x97\x98", {ch(13), ch(27), ch(8)}},
      {"\xc3\xa9", {ch(0x82)}},      // e acute
      {"\xe2\x96\x88", {ch(0xDB)}},  // full block
      {"\xe2\x82\xac", {ch(0)}},     // euro sign, not in the code page
      {"\xf0\x9f\x98\x80z", {ch(0), ch('z')}},
      {"\xc3z", {ch(0), ch('z')}},  // broken sequence: the next byte survives
      {"\xff\x80", {ch(0), ch(0)}},
      {"\xe0\x80\x80", {ch(0)}},  // overlong
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.bytes, t0);
    EXPECT_EQ(keys_at(decoder, t0 + std::chrono::seconds(1)), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(decoder.empty());
  }
}

TEST(KeyDecoder, LoneEscapeWaitsWithoutBlockingThenIsEscape) {
  KeyDecoder decoder;
  decoder.feed("\x1b", t0);
  EXPECT_EQ(decoder.next(t0), std::nullopt);
  EXPECT_EQ(decoder.deadline(), t0 + KeyDecoder::escape_timeout);
  EXPECT_EQ(decoder.next(t0 + milliseconds(49)), std::nullopt);
  EXPECT_EQ(decoder.next(t0 + milliseconds(50)), esc);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b", t0);
  EXPECT_EQ(decoder.next(t0 + milliseconds(5)), std::nullopt);
  decoder.feed("[", t0 + milliseconds(10));
  EXPECT_EQ(decoder.next(t0 + milliseconds(20)), std::nullopt);
  EXPECT_EQ(decoder.deadline(), t0 + milliseconds(60));
  decoder.feed("D", t0 + milliseconds(30));
  EXPECT_EQ(keys_at(decoder, t0 + milliseconds(30)), std::vector<Key>{Key::left()});
}

TEST(KeyDecoder, ArrivalTimesTellAnEscapeKeyFromASequence) {
  // Typed during a wait and read at its end: the bytes keep their times.
  KeyDecoder decoder;
  decoder.feed("\x1b", t0);
  decoder.feed("[D", t0 + milliseconds(300));
  EXPECT_EQ(keys_at(decoder, t0 + std::chrono::seconds(3)), (std::vector<Key>{esc, ch('['), ch('D')}));
}

TEST(KeyDecoder, UnfinishedSequencesTimeOutAsSpecialKeys) {
  const struct {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"\x1b[", {ch(0)}},
      {"\x1b[12", {ch(0)}},
      {"\x1bO", {ch(0)}},
      {"\xe2\x96", {ch(0)}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.bytes, t0);
    EXPECT_EQ(decoder.next(t0 + milliseconds(10)), std::nullopt) << testing::PrintToString(c.bytes);
    EXPECT_EQ(keys_at(decoder, t0 + milliseconds(50)), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, EndOfInputDecidesAtOnce) {
  KeyDecoder decoder;
  decoder.feed("a\x1b", t0);
  decoder.end_of_input();
  EXPECT_EQ(keys_at(decoder, t0), (std::vector<Key>{ch('a'), esc}));
}

TEST(KeyDecoder, FromATerminalCrAndLfApartAreTwoEnters) {
  KeyDecoder decoder;
  decoder.feed("\r", t0);
  EXPECT_EQ(keys_at(decoder, t0), std::vector<Key>{enter});
  decoder.feed("\n", t0 + milliseconds(10));
  EXPECT_EQ(keys_at(decoder, t0 + milliseconds(10)), std::vector<Key>{});  // same Enter
  decoder.feed("\r", t0 + std::chrono::seconds(1));
  decoder.feed("\n", t0 + std::chrono::seconds(2));
  EXPECT_EQ(keys_at(decoder, t0 + std::chrono::seconds(2)), (std::vector<Key>{enter, enter}));
}

// ---- Plain bytes (a pipe or a file) ----

TEST(KeyDecoder, PlainBytesAreOneKeyEach) {
  const struct {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      // ESC edits the line and the byte after it survives.
      {"9\x1b"
       "1\n",
       {ch('9'), esc, ch('1'), enter}},
      {"\x1b[D", {esc, ch('['), ch('D')}},
      {"abc\x1b\nc", {ch('a'), ch('b'), ch('c'), esc, enter, ch('c')}},
      {"a\r\nb\n\r", {ch('a'), enter, ch('b'), enter, enter}},
      {"\x08\x7f\t\x04", {bs, bs, ch(9), ch(4)}},
      // Bytes above 127 are the code page's characters as they are.
      {"\xe2\x99\xaa\xff", {ch(0xE2), ch(0x99), ch(0xAA), ch(0xFF)}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(KeyDecoder::Source::plain_bytes);
    decoder.feed(c.bytes, t0);
    // Decided at once: nothing is waited for.
    EXPECT_EQ(keys_at(decoder, t0), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    EXPECT_TRUE(decoder.empty());
  }
}

TEST(KeyDecoder, PlainCrThenLfIsOneLineEndHoweverLate) {
  KeyDecoder decoder(KeyDecoder::Source::plain_bytes);
  decoder.feed("x\r", t0);
  EXPECT_EQ(keys_at(decoder, t0), (std::vector<Key>{ch('x'), enter}));
  EXPECT_TRUE(decoder.line_end_open());
  decoder.feed("\n47\r\n", t0 + milliseconds(200));
  EXPECT_EQ(keys_at(decoder, t0 + milliseconds(200)), (std::vector<Key>{ch('4'), ch('7'), enter}));
  // Only directly after the CR: a key between them ends that.
  decoder.feed("\ra\n", t0 + std::chrono::seconds(1));
  EXPECT_EQ(keys_at(decoder, t0 + std::chrono::seconds(1)), (std::vector<Key>{enter, ch('a'), enter}));
  EXPECT_FALSE(decoder.line_end_open());
}

TEST(KeyDecoder, OverlongCsiIsDroppedAsOneSpecialKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b[" + std::string(100, '1') + "D", t0);
  const auto keys = keys_at(decoder, t0 + std::chrono::seconds(1));
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), ch(0));
  for (const Key& k : keys) EXPECT_NE(k, Key::left());
}

}  // namespace
}  // namespace con
