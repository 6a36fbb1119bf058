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

// Bytes that all arrive at once, decoded long after.
TEST(KeyDecoder, BytesArrivingTogether) {
  const struct {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"ab1 ", {ch('a'), ch('b'), ch('1'), ch(' ')}},
      {"\r", {ch(13)}},
      {"\n", {ch(13)}},
      {"a\r\nb", {ch('a'), ch(13), ch('b')}},
      {"\r\r", {ch(13), ch(13)}},
      {"\n\n", {ch(13), ch(13)}},
      {"\x7f\x08", {ch(8), ch(8)}},
      {"\x04\t", {ch(4), ch(9)}},
      {"\x1b[D\x1bOD\x1b[1D", {Key::left(), Key::left(), Key::left()}},
      {"\x1b[A\x1b[B\x1bOC", {ch(0), ch(0), ch(0)}},
      {"\x1b[15~x", {ch(0), ch('x')}},
      {"\x1b[1;5D", {ch(0)}},
      {"\x1bOP", {ch(0)}},
      {"\x1bx", {ch(0)}},
      {"\x1b\x1b[D", {ch(27), Key::left()}},
      {"\x1b", {ch(27)}},
      {"\xc3\xa9", {ch(0x82)}},       // e acute
      {"\xe2\x96\x88", {ch(0xDB)}},   // full block
      {"\xe2\x82\xac", {ch(0)}},      // euro sign, not in the code page
      {"\xf0\x9f\x98\x80z", {ch(0), ch('z')}},
      {"\xc3z", {ch(0), ch('z')}},    // broken sequence: the next byte survives
      {"\xff\x80", {ch(0), ch(0)}},
      {"\xe0\x80\x80", {ch(0)}},      // overlong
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
  EXPECT_EQ(decoder.next(t0 + milliseconds(50)), ch(27));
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
  EXPECT_EQ(keys_at(decoder, t0 + std::chrono::seconds(3)), (std::vector<Key>{ch(27), ch('['), ch('D')}));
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
  EXPECT_EQ(keys_at(decoder, t0), (std::vector<Key>{ch('a'), ch(27)}));
}

TEST(KeyDecoder, CrAndLfApartAreTwoEnters) {
  KeyDecoder decoder;
  decoder.feed("\r", t0);
  EXPECT_EQ(keys_at(decoder, t0), std::vector<Key>{ch(13)});
  decoder.feed("\n", t0 + milliseconds(10));
  EXPECT_EQ(keys_at(decoder, t0 + milliseconds(10)), std::vector<Key>{});  // same Enter
  decoder.feed("\r", t0 + std::chrono::seconds(1));
  decoder.feed("\n", t0 + std::chrono::seconds(2));
  EXPECT_EQ(keys_at(decoder, t0 + std::chrono::seconds(2)), (std::vector<Key>{ch(13), ch(13)}));
}

TEST(KeyDecoder, OverlongCsiIsDroppedAsOneSpecialKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b[" + std::string(100, '1') + "D", t0);
  const auto keys = keys_at(decoder, t0 + std::chrono::seconds(1));
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), ch(0));
  for (const Key& k : keys) EXPECT_NE(k, Key::left());
}

TEST(KeyDecoder, ReportsWhenFull) {
  KeyDecoder decoder;
  decoder.feed(std::string(KeyDecoder::capacity - 1, 'x'), t0);
  EXPECT_FALSE(decoder.full());
  decoder.feed("y", t0);
  EXPECT_TRUE(decoder.full());
  decoder.next(t0);
  EXPECT_FALSE(decoder.full());
}

}  // namespace
}  // namespace con
