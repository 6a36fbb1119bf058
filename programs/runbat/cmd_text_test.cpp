#include "runbat/cmd_text.h"

#include <gtest/gtest.h>

namespace runbat {
namespace {

struct EditCase {
  std::string value;
  std::string edit;
  // nullopt expects the edit to be refused, which differs from an empty string, a valid result.
  std::optional<std::string> result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. It makes a failing row print as value:edit.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.value << ":" << c.edit; }

class ValueEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(ValueEdits, TakePartsAndReplaceAsCmdDoes) {
  EXPECT_EQ(edit_value(GetParam().value, GetParam().edit), GetParam().result);
}

// The rows cover both sides of each limit. "~-10,2" starts before the value, is clamped to 0 and
// gives "AB", while "~10" starts past the end and gives "". "~1," is refused because a comma needs
// a count after it, and "=x" changes nothing because there is no text to find.
INSTANTIATE_TEST_SUITE_P(Table, ValueEdits,
                         ::testing::Values(EditCase{"ABCDEFG", "~0,1", "A"}, EditCase{"ABCDEFG", "~2", "CDEFG"},
                                           EditCase{"ABCDEFG", "~2,3", "CDE"}, EditCase{"ABCDEFG", "~-2", "FG"},
                                           EditCase{"ABCDEFG", "~-3,2", "EF"}, EditCase{"ABCDEFG", "~1,-1", "BCDEF"},
                                           EditCase{"ABCDEFG", "~0,-10", ""}, EditCase{"ABCDEFG", "~10", ""},
                                           EditCase{"ABCDEFG", "~-10,2", "AB"}, EditCase{"ABC", "~0,100", "ABC"},
                                           EditCase{"ABC", "~x", std::nullopt}, EditCase{"ABC", "~1,", std::nullopt},
                                           EditCase{"a-b-c", "-=+", "a+b+c"},
                                           EditCase{"Hello World", "o=0", "Hell0 W0rld"},
                                           EditCase{"Hello World", "WORLD=you", "Hello you"},
                                           EditCase{"a b c", " =", "abc"}, EditCase{"key=value", "*y=", "=value"},
                                           EditCase{"one two two", "*two=2", "2 two"}, EditCase{"abc", "=x", "abc"},
                                           EditCase{"abc", "nothing", std::nullopt}));

TEST(Modifiers, TakeTheDigitOrTheForVariable) {
  EXPECT_EQ(modifiers_length("dp0", 0), 3u);
  EXPECT_EQ(modifiers_length("1", 0), 1u);
  EXPECT_EQ(modifiers_length("nxF", 'F'), 3u);
  // Here 'f' is both a modifier letter and the FOR variable. The run takes both characters to the
  // end of the text, and the backward search then finds the variable at the second one.
  EXPECT_EQ(modifiers_length("nf", 'f'), 2u);
  EXPECT_EQ(modifiers_length("f", 'f'), 1u);
  // 'q' is neither a modifier, a digit nor a variable, so the 'd' before it doesn't count either.
  EXPECT_EQ(modifiers_length("dq", 0), 0u);
  EXPECT_EQ(modifiers_length("", 0), 0u);
}

TEST(Modifiers, SplitTheFullDosName) {
  const auto facts = [](std::string_view name) {
    PathFacts f;
    f.full = name == "GAME.BAT" ? "C:\\GAMES\\GAME.BAT" : "C:\\GAMES\\" + std::string(name);
    f.exists = name == "GAME.BAT";
    f.size = 120;
    f.stamp = "12/24/2026 09:30 PM";
    return f;
  };
  struct Case {
    std::string modifiers;
    std::string value;
    std::string result;
  };
  for (const Case& c :
       {Case{"", "\"quoted name\"", "quoted name"}, Case{"dp", "GAME.BAT", "C:\\GAMES\\"},
        Case{"f", "GAME.BAT", "C:\\GAMES\\GAME.BAT"}, Case{"nx", "GAME.BAT", "GAME.BAT"}, Case{"n", "GAME.BAT", "GAME"},
        Case{"x", "GAME.BAT", ".BAT"}, Case{"d", "GAME.BAT", "C:"}, Case{"z", "GAME.BAT", "120"},
        Case{"z", "NONE.TXT", ""}, Case{"zf", "GAME.BAT", "120 C:\\GAMES\\GAME.BAT"},
        Case{"a", "GAME.BAT", "--a------"}, Case{"t", "GAME.BAT", "12/24/2026 09:30 PM"}, Case{"X", "README", ""},
        Case{"DPNX", "\"NEW.TXT\"", "C:\\GAMES\\NEW.TXT"}}) {
    // The modifiers and value are streamed because the cases share one loop and a failure would
    // not show which one it was.
    EXPECT_EQ(apply_modifiers(c.modifiers, c.value, facts), c.result) << c.modifiers << " " << c.value;
  }
}

TEST(ForFOptions, ReadAsCmdReadsThem) {
  const auto options = parse_for_f_options("tokens=1,3* delims=,; eol=# skip=2 usebackq");
  // ASSERT stops the test here, before an empty optional would be dereferenced below.
  ASSERT_TRUE(options);
  EXPECT_EQ(options->tokens, (std::vector<int>{1, 3}));
  EXPECT_TRUE(options->rest);
  EXPECT_EQ(options->delims, ",;");
  EXPECT_EQ(options->eol, '#');
  EXPECT_EQ(options->skip, 2);
  EXPECT_TRUE(options->usebackq);
  EXPECT_EQ(parse_for_f_options("tokens=2-4 delims= ")->tokens, (std::vector<int>{2, 3, 4}));
  // The blank is the last character, so no option can follow it and it is kept as the delimiter.
  // In the "delims=, tokens=2" case below, the blank comes before a keyword and ends the value.
  EXPECT_EQ(parse_for_f_options("tokens=2-4 delims= ")->delims, " ");
  EXPECT_EQ(parse_for_f_options("delims=")->delims, "");
  EXPECT_EQ(parse_for_f_options("delims=, tokens=2")->tokens, (std::vector<int>{2}));
  EXPECT_TRUE(parse_for_f_options("tokens=*")->tokens.empty());
  EXPECT_EQ(parse_for_f_options(""), ForFOptions{});
  // Each entry fails for its own reason: below 1, above 31, a backward range, a skip that isn't a
  // number, an unknown keyword, and no tokens at all.
  for (std::string_view bad : {"tokens=0", "tokens=40", "tokens=3-1", "skip=x", "colour=red", "tokens="}) {
    EXPECT_FALSE(parse_for_f_options(bad)) << bad;
  }
}

TEST(ForFOptions, GiveTheTokensOfALine) {
  using Values = std::optional<std::vector<std::string>>;
  ForFOptions plain;
  // The default options ask for token 1 only, so "second" is not returned.
  EXPECT_EQ(for_f_tokens("  first second", plain), (Values{{"first"}}));
  EXPECT_EQ(for_f_tokens("", plain), Values{});
  EXPECT_EQ(for_f_tokens("   ", plain), Values{});
  EXPECT_EQ(for_f_tokens(";comment", plain), Values{});
  ForFOptions csv = *parse_for_f_options("tokens=1,3* delims=,");
  EXPECT_EQ(for_f_tokens("a,b,,c,d e,f", csv), (Values{{"a", "c", "d e,f"}}));
  // Token 3 and the rest are missing, but "a" was found, so the line still counts and the gaps are
  // empty strings. With "tokens=3" below nothing is found, and the line gives no values.
  EXPECT_EQ(for_f_tokens("a,b", csv), (Values{{"a", "", ""}}));
  ForFOptions whole = *parse_for_f_options("tokens=* delims=");
  // Without delimiters nothing is trimmed, so the blanks at both ends survive.
  EXPECT_EQ(for_f_tokens("  all of it ", whole), (Values{{"  all of it "}}));
  ForFOptions third = *parse_for_f_options("tokens=3");
  EXPECT_EQ(for_f_tokens("only two", third), Values{});
}

TEST(ForFOptions, ReadLinesAfterTheSkippedOnes) {
  ForFOptions options;
  options.skip = 1;
  // The input mixes CR LF endings with a last line that has none. The blank line stays in the
  // result as "".
  EXPECT_EQ(for_f_lines("head\r\none\r\n\r\ntwo", options), (std::vector<std::string>{"one", "", "two"}));
  EXPECT_TRUE(for_f_lines("", options).empty());
}

TEST(ForL, CountsUpDownAndNotAtAll) {
  const ForLCount up = for_l_count("1,2,6");
  EXPECT_EQ(up.start, 1);
  EXPECT_EQ(up.step, 2);
  // reaches only compares with the end value and does not ask whether the count lands on `n`.
  // Counting 1, 3, 5 stays within 6, and the next value, 7, does not.
  EXPECT_TRUE(up.reaches(5));
  EXPECT_FALSE(up.reaches(7));
  const ForLCount down = for_l_count("5 -1 1");
  EXPECT_TRUE(down.reaches(1));
  EXPECT_FALSE(down.reaches(0));
  const ForLCount missing = for_l_count("3");
  EXPECT_EQ(missing.end, 0);
  // Step and end are both 0 here. A step of 0 is treated as counting up, and 3 <= 0 is false, so
  // the start itself is already out of reach.
  EXPECT_FALSE(missing.reaches(missing.start));
}

struct CompareCase {
  std::string left;
  std::string op;
  std::string right;
  bool ignore_case;
  bool holds;
};

// Prints a failing row as the comparison it stands for; `ignore_case` is not shown.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.left << " " << c.op << " " << c.right; }

class IfComparisons : public ::testing::TestWithParam<CompareCase> {};

TEST_P(IfComparisons, CompareNumbersAsNumbers) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(if_compare(c.left, c.op, c.right, c.ignore_case), c.holds);
}

// "0x10" and "010" check the hexadecimal and octal readings against 16 and 8. The "10" and "9"
// rows would come out the other way if compared as text. The "a" NEQ "A" pair differs only in
// `ignore_case`, which shows that the flag also reaches the word operators.
INSTANTIATE_TEST_SUITE_P(
    Table, IfComparisons,
    ::testing::Values(CompareCase{"10", "GTR", "9", false, true}, CompareCase{"10", "LSS", "9", false, false},
                      CompareCase{"abc", "LSS", "abd", false, true}, CompareCase{"10", "GTR", "9x", false, false},
                      CompareCase{"-5", "LSS", "3", false, true}, CompareCase{"0x10", "EQU", "16", false, true},
                      CompareCase{"010", "EQU", "8", false, true}, CompareCase{"7", "GEQ", "7", false, true},
                      CompareCase{"7", "LEQ", "6", false, false}, CompareCase{"a", "NEQ", "A", false, true},
                      CompareCase{"a", "NEQ", "A", true, false}, CompareCase{"Yes", "==", "YES", false, false},
                      CompareCase{"Yes", "==", "YES", true, true}, CompareCase{"5", "==", "05", false, false},
                      CompareCase{"5", "EQU", "05", false, true}));

}  // namespace
}  // namespace runbat
