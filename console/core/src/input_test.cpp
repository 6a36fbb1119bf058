#include "console/input.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace con {
namespace {

// ---- first_item ----------------------------------------------------------------------

struct ItemCase {
  std::string line;
  std::string item;
};
void PrintTo(const ItemCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class FirstItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(FirstItem, TakesTheTextItemAtTheStart) { EXPECT_EQ(first_item(GetParam().line), GetParam().item); }

INSTANTIATE_TEST_SUITE_P(Lines, FirstItem,
                         ::testing::Values(ItemCase{"  hello, world", "hello"}, ItemCase{"\"a,b\"", "a,b"},
                                           ItemCase{"ab  ", "ab  "}, ItemCase{"", ""}, ItemCase{"   ", ""},
                                           ItemCase{"\t\n Mixed Case", "Mixed Case"},
                                           ItemCase{"\"open to the end", "open to the end"},
                                           ItemCase{"  \"q\" and more", "q"}, ItemCase{"a\"b,c", "a\"b"},
                                           ItemCase{",x", ""}, ItemCase{"\"\"", ""}, ItemCase{"47", "47"},
                                           ItemCase{"\r x", "\r x"}));

// ---- parse_number ----------------------------------------------------------------------

struct NumberCase {
  std::string text;
  float value;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ParseNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, ReadsTheLongestNumberPrefixInSinglePrecision) {
  const float got = parse_number(GetParam().text);
  EXPECT_EQ(got, GetParam().value);
  EXPECT_EQ(std::signbit(got), std::signbit(GetParam().value));
}

constexpr float max_real = std::numeric_limits<float>::max();
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseNumber,
    ::testing::Values(NumberCase{"12abc", 12}, NumberCase{"abc", 0}, NumberCase{"", 0}, NumberCase{"-3.5", -3.5f},
                      NumberCase{"1e2", 100}, NumberCase{"  7", 7}, NumberCase{"\t\n12", 12}, NumberCase{"+4", 4},
                      NumberCase{".5", 0.5f}, NumberCase{"5.", 5}, NumberCase{"-.25x", -0.25f},
                      NumberCase{"1.5E-3", 1.5e-3f}, NumberCase{"2d3", 2000}, NumberCase{"2D+1", 20},
                      NumberCase{"4e-1", 0.4f}, NumberCase{"1e", 1}, NumberCase{"1e+", 1}, NumberCase{"3E-x", 3},
                      NumberCase{"-", 0}, NumberCase{"- 5", 0}, NumberCase{"+.e5", 0}, NumberCase{"1,5", 1},
                      NumberCase{"0.1", 0.1f}, NumberCase{"16777217", 16777216.0f},
                      NumberCase{"0.30000001192092896", 0.3f}, NumberCase{"x12", 0}, NumberCase{"1 2", 1},
                      // Outside single precision: no error, the largest real or 0.
                      NumberCase{"1e39", max_real}, NumberCase{"-1e39", -max_real},
                      NumberCase{"1e99999999999", max_real}, NumberCase{"1e-50", 0},
                      NumberCase{std::string(60, '9'), max_real}, NumberCase{"0." + std::string(60, '0') + "1", 0}));

INSTANTIATE_TEST_SUITE_P(Radix, ParseNumber,
                         ::testing::Values(NumberCase{"&H1F", 31}, NumberCase{"&h1f", 31}, NumberCase{"  &HffG", 255},
                                           NumberCase{"&B101", 5}, NumberCase{"&b102", 2}, NumberCase{"&O17", 15},
                                           NumberCase{"&Q17", 15}, NumberCase{"&17", 15}, NumberCase{"&8", 0},
                                           NumberCase{"&HFFFF", -1}, NumberCase{"&H7FFF", 32767},
                                           NumberCase{"&H8000", -32768}, NumberCase{"&H10005", 5}, NumberCase{"&H", 0},
                                           NumberCase{"&x", 0}, NumberCase{"&", 0}, NumberCase{"-&H1", 0}));

// ---- Ticks ---------------------------------------------------------------------------------

struct TickCase {
  float seconds;
  int64_t ticks;
};
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.seconds << " s"; }

class TicksForSeconds : public ::testing::TestWithParam<TickCase> {};

TEST_P(TicksForSeconds, RoundsHalfToEven) {
  EXPECT_EQ(ticks_for_seconds(GetParam().seconds).count(), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Waits, TicksForSeconds,
                         ::testing::Values(TickCase{0, 0}, TickCase{0.3f, 5}, TickCase{1, 18}, TickCase{2, 36},
                                           TickCase{3, 55}, TickCase{0.02f, 0}, TickCase{0.03f, 1},
                                           TickCase{86400, 1573040},
                                           // Exact halves: 149147.5 and 447442.5 ticks.
                                           TickCase{8192, 149148}, TickCase{24576, 447442}));

// ---- Random generator -----------------------------------------------------------------------

TEST(RandomGenerator, StartsWithAllBitsSet) { EXPECT_EQ(RandomGenerator{}.state, 0xFFFFFFFFu); }

TEST(RandomGenerator, StepsFromAKnownState) {
  RandomGenerator g;
  g.state = 0;
  EXPECT_EQ(g.next_fraction(), 0.0);
  EXPECT_EQ(g.state, 1u);
  EXPECT_EQ(g.next_fraction(), 0.031379939522594213);
  EXPECT_EQ(g.state, 134775814u);
  g.state = 0xFFFFFFFFu;
  const double f = g.next_fraction();
  EXPECT_EQ(g.state, 0xFFFFFFFFu * 134775813u + 1u);
  EXPECT_GE(f, 0.0);
  EXPECT_LT(f, 1.0);
}

struct SeedCase {
  int64_t ticks;
  std::uint32_t state;
  double first, second;
};
void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.ticks << " ticks"; }

class SeedFromTicks : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeedFromTicks, TakesTheBitsOfTheSecondsAsASingle) {
  RandomGenerator g;
  g.seed_from_ticks(Ticks(GetParam().ticks));
  EXPECT_EQ(g.state, GetParam().state);
  EXPECT_EQ(g.next_fraction(), GetParam().first);
  EXPECT_EQ(g.next_fraction(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(TimesOfDay, SeedFromTicks,
                         ::testing::Values(SeedCase{0, 0u, 0.0, 0.031379939522594213},
                                           SeedCase{1, 0x3d60f98eu, 0.4375319345854223, 0.2285930449143052},
                                           SeedCase{18, 0x3f7d18c0u, 0.516425833106041, 0.5424489243887365},
                                           SeedCase{777600, 0x4726d610u, 0.6040409989655018, 0.7522876015864313},
                                           SeedCase{1573039, 0x47a8bff9u, 0.19165252847597003, 0.3388545117340982}));

}  // namespace
}  // namespace con
