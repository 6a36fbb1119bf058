#include "runbat/set_arithmetic.h"

#include <gtest/gtest.h>

#include <map>

namespace runbat {
namespace {

class MapVariables final : public ArithmeticVariables {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    const auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  void set(std::string_view name, std::string value) override { values[std::string(name)] = std::move(value); }
  std::map<std::string, std::string> values;
};

struct ExpressionCase {
  std::string expression;
  std::int32_t value;
  ArithmeticError error = ArithmeticError::none;
};

void PrintTo(const ExpressionCase& c, std::ostream* os) { *os << c.expression; }

class Expressions : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(Expressions, EvaluateAsCmdDoes) {
  MapVariables variables;
  variables.values = {{"N", "7"}, {"HEX", "0x10"}, {"WORD", "abc"}, {"LEAD", " 12 apples"}, {"NEG", "-3"}};
  const ExpressionCase& c = GetParam();
  const ArithmeticResult result = evaluate_arithmetic(c.expression, variables);
  EXPECT_EQ(result.error, c.error);
  if (c.error == ArithmeticError::none) {
    EXPECT_EQ(result.value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Expressions,
                         ::testing::Values(
                             // Precedence: unary, * / %, + -, shifts, &, ^, |; left to right within a level.
                             ExpressionCase{"1+2*3", 7}, ExpressionCase{"(1+2)*3", 9}, ExpressionCase{"10-4-3", 3},
                             ExpressionCase{"100/10/5", 2}, ExpressionCase{"7%3", 1}, ExpressionCase{"-7%3", -1},
                             ExpressionCase{"-7/2", -3}, ExpressionCase{"1<<4+1", 32}, ExpressionCase{"6&3|8", 10},
                             ExpressionCase{"5^1&3", 4}, ExpressionCase{"1|2^3", 1}, ExpressionCase{"!0+!5", 1},
                             ExpressionCase{"~0", -1}, ExpressionCase{"- -4", 4}, ExpressionCase{"-256>>4", -16},
                             ExpressionCase{"1,2,3", 3},
                             // Constants: decimal, hexadecimal, octal; blanks and quotes only separate.
                             ExpressionCase{"0x1F", 31}, ExpressionCase{"010", 8}, ExpressionCase{"0", 0},
                             ExpressionCase{"\" 2 * 3 \"", 6}, ExpressionCase{"0xFFFFFFFF", -1},
                             // Variables by name: unset or not a number is 0, a value is read as far as it is a number.
                             ExpressionCase{"N*2", 14}, ExpressionCase{"N+HEX", 23}, ExpressionCase{"WORD+1", 1},
                             ExpressionCase{"LEAD+0", 12}, ExpressionCase{"NEG*NEG", 9}, ExpressionCase{"UNSET", 0},
                             // 32-bit wrap.
                             ExpressionCase{"2147483647+1", -2147483647 - 1}, ExpressionCase{"65536*65536", 0},
                             ExpressionCase{"-2147483647-2", 2147483647}, ExpressionCase{"1<<31", -2147483647 - 1},
                             // Errors, as cmd.exe names them.
                             ExpressionCase{"", 0, ArithmeticError::missing_operand},
                             ExpressionCase{"1+", 0, ArithmeticError::missing_operand},
                             ExpressionCase{"*2", 0, ArithmeticError::missing_operand},
                             ExpressionCase{"(1+2", 0, ArithmeticError::unbalanced_parenthesis},
                             ExpressionCase{"1+2)", 0, ArithmeticError::unbalanced_parenthesis},
                             ExpressionCase{"1 2", 0, ArithmeticError::missing_operator},
                             ExpressionCase{"N N", 0, ArithmeticError::missing_operator},
                             ExpressionCase{"5/0", 0, ArithmeticError::divide_by_zero},
                             ExpressionCase{"5%(N-7)", 0, ArithmeticError::divide_by_zero},
                             ExpressionCase{"08", 0, ArithmeticError::invalid_number},
                             ExpressionCase{"0x", 0, ArithmeticError::invalid_number},
                             ExpressionCase{"12ab", 0, ArithmeticError::invalid_number},
                             ExpressionCase{"2147483648", 0, ArithmeticError::number_too_large},
                             ExpressionCase{"1 < 2", 0, ArithmeticError::missing_operator},
                             ExpressionCase{"3=4", 0, ArithmeticError::missing_operand}));

TEST(Assignments, SetVariablesAsDecimalTextRightToLeft) {
  MapVariables variables;
  variables.values = {{"X", "10"}};
  EXPECT_EQ(evaluate_arithmetic("a=b=X+1", variables).value, 11);
  EXPECT_EQ(variables.values["a"], "11");
  EXPECT_EQ(variables.values["b"], "11");
  struct Step {
    std::string expression;
    std::string x;
  };
  for (const Step& step : {Step{"X+=5", "15"}, Step{"X-=20", "-5"}, Step{"X*=-3", "15"}, Step{"X/=2", "7"},
                           Step{"X%=4", "3"}, Step{"X<<=3", "24"}, Step{"X>>=1", "12"}, Step{"X&=10", "8"},
                           Step{"X|=3", "11"}, Step{"X^=1", "10"}, Step{"X=(X+2)*2, Y=X", "24"}}) {
    EXPECT_EQ(evaluate_arithmetic(step.expression, variables).error, ArithmeticError::none) << step.expression;
    EXPECT_EQ(variables.values["X"], step.x) << step.expression;
  }
  EXPECT_EQ(variables.values["Y"], "24");
}

TEST(Assignments, MadeBeforeAnErrorStayMade) {
  MapVariables variables;
  const ArithmeticResult result = evaluate_arithmetic("A=1, B=1/0", variables);
  EXPECT_EQ(result.error, ArithmeticError::divide_by_zero);
  EXPECT_EQ(variables.values["A"], "1");
  EXPECT_FALSE(variables.values.count("B"));
  EXPECT_EQ(evaluate_arithmetic("C/=0", variables).error, ArithmeticError::divide_by_zero);
  EXPECT_FALSE(variables.values.count("C"));
}

TEST(ArithmeticErrors, HaveCmdsWordsAndDistinctLevels) {
  EXPECT_EQ(arithmetic_message(ArithmeticError::divide_by_zero), "Divide by zero error.");
  EXPECT_EQ(arithmetic_message(ArithmeticError::missing_operand), "Missing operand.");
  EXPECT_EQ(arithmetic_errorlevel(ArithmeticError::none), 0);
  EXPECT_NE(arithmetic_errorlevel(ArithmeticError::divide_by_zero),
            arithmetic_errorlevel(ArithmeticError::missing_operand));
}

TEST(NumberOfText, ReadsAsFarAsANumberGoes) {
  EXPECT_EQ(number_of_text("42"), 42);
  EXPECT_EQ(number_of_text("  -0x1f "), -31);
  EXPECT_EQ(number_of_text("017"), 15);
  EXPECT_EQ(number_of_text("9 lives"), 9);
  EXPECT_EQ(number_of_text("lives"), 0);
  EXPECT_EQ(number_of_text(""), 0);
  EXPECT_EQ(number_of_text("4294967297"), 1);
}

}  // namespace
}  // namespace runbat
