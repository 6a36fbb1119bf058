#pragma once
// SET /A's integer expressions, as cmd.exe evaluates them: 32-bit numbers
// that wrap, C's operators in cmd.exe's order, assignments to variables
// named in the expression, and cmd.exe's own error reports. Pure: the
// variables come through an interface, nothing else is touched.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runbat {

class ArithmeticVariables {
 public:
  virtual ~ArithmeticVariables() = default;
  virtual std::optional<std::string> get(std::string_view name) const = 0;
  virtual void set(std::string_view name, std::string value) = 0;
};

enum class ArithmeticError {
  none,
  missing_operand,
  missing_operator,
  unbalanced_parenthesis,
  divide_by_zero,
  invalid_number,
  number_too_large,
};

struct ArithmeticResult {
  std::int32_t value = 0;  // the last expression's, after a ',' the one after it
  ArithmeticError error = ArithmeticError::none;
  friend bool operator==(const ArithmeticResult&, const ArithmeticResult&) = default;
};

// Evaluates `expression` (the text after SET /A, references already
// replaced); assignments made before an error stay made, as in cmd.exe.
ArithmeticResult evaluate_arithmetic(std::string_view expression, ArithmeticVariables& variables);

// The number a variable's text stands for: decimal, 0x hexadecimal or 0
// octal after optional blanks and a sign, read as far as it goes; 0 when
// it starts with no number.
std::int32_t number_of_text(std::string_view text);

// cmd.exe's report of an error, and the ERRORLEVEL it leaves.
std::string_view arithmetic_message(ArithmeticError error);
int arithmetic_errorlevel(ArithmeticError error);

}  // namespace runbat
