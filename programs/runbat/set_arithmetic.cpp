#include "runbat/set_arithmetic.h"

#include <cstring>
#include <vector>

namespace runbat {

namespace {

// ---- Tokens ----------------------------------------------------------------------------

struct Token {
  enum class Kind { number, name, op, end };
  Kind kind = Kind::end;
  std::string text;
  std::int32_t number = 0;
};

constexpr const char* operator_chars = "()!~*/%+-<>&^|,=";

bool is_operator_char(char c) { return std::strchr(operator_chars, c) != nullptr && c != '\0'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '"'; }  // quotes only group the text
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// The base a number's text is written in and where its digits start.
int base_of(std::string_view text, size_t& digits) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    digits = 2;
    return 16;
  }
  digits = 0;
  return text.size() > 1 && text[0] == '0' ? 8 : 10;
}

// A constant as written in an expression: all of it must be digits of its base.
ArithmeticError parse_constant(std::string_view text, std::int32_t& value) {
  size_t at = 0;
  const int base = base_of(text, at);
  if (at == text.size()) return ArithmeticError::invalid_number;
  std::uint64_t n = 0;
  for (; at < text.size(); ++at) {
    const int d = digit_value(text[at]);
    if (d >= base) return ArithmeticError::invalid_number;
    n = n * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (n > 0xffffffffu) return ArithmeticError::number_too_large;
  }
  if (base == 10 && n > 0x7fffffffu) return ArithmeticError::number_too_large;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
  return ArithmeticError::none;
}

// The longest operator at `at`: "<<=", then "<<" or "x=", then one character.
std::string operator_at(std::string_view text, size_t at) {
  const std::string_view rest = text.substr(at);
  for (std::string_view three : {"<<=", ">>="}) {
    if (rest.substr(0, 3) == three) return std::string(three);
  }
  if (rest.substr(0, 2) == "<<" || rest.substr(0, 2) == ">>") return std::string(rest.substr(0, 2));
  if (rest.size() >= 2 && rest[1] == '=' && std::strchr("*/%+-&^|", rest[0])) return std::string(rest.substr(0, 2));
  return std::string(1, rest[0]);
}

ArithmeticError tokenize(std::string_view text, std::vector<Token>& tokens) {
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (is_blank(c)) {
      ++at;
    } else if (is_digit(c)) {
      const size_t start = at;
      while (at < text.size() && is_alnum(text[at])) ++at;
      Token token{Token::Kind::number, std::string(text.substr(start, at - start)), 0};
      const ArithmeticError error = parse_constant(token.text, token.number);
      if (error != ArithmeticError::none) return error;
      tokens.push_back(std::move(token));
    } else if (is_operator_char(c)) {
      Token token{Token::Kind::op, operator_at(text, at), 0};
      if (token.text == "<" || token.text == ">") return ArithmeticError::missing_operator;
      at += token.text.size();
      tokens.push_back(std::move(token));
    } else {
      const size_t start = at;
      while (at < text.size() && !is_blank(text[at]) && !is_operator_char(text[at])) ++at;
      tokens.push_back(Token{Token::Kind::name, std::string(text.substr(start, at - start)), 0});
    }
  }
  tokens.push_back(Token{});
  return ArithmeticError::none;
}

// ---- Evaluation: one function a level, lowest first -----------------------------------------

std::int32_t wrap(std::int64_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n & 0xffffffff)); }

// A binary operator's result; `error` set for a division by zero.
std::int32_t apply(std::string_view op, std::int32_t a, std::int32_t b, ArithmeticError& error) {
  const std::int64_t x = a;
  const std::int64_t y = b;
  switch (op[0]) {
    case '*': return wrap(x * y);
    case '/':
    case '%':
      if (b == 0) {
        error = ArithmeticError::divide_by_zero;
        return 0;
      }
      return wrap(op[0] == '/' ? x / y : x % y);
    case '+': return wrap(x + y);
    case '-': return wrap(x - y);
    case '&': return a & b;
    case '^': return a ^ b;
    case '|': return a | b;
    default: break;
  }
  // Shifts count modulo 32, as the 32-bit machine's shift instruction does.
  const unsigned count = static_cast<unsigned>(b) & 31u;
  if (op == "<<") return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << count);
  return a >> count;
}

class Evaluator {
 public:
  Evaluator(std::vector<Token> tokens, ArithmeticVariables& variables)
      : tokens_(std::move(tokens)), variables_(variables) {}

  ArithmeticResult run() {
    ArithmeticResult result;
    result.value = list();
    if (!failed() && peek().kind != Token::Kind::end) {
      error_ = peek().text == ")" ? ArithmeticError::unbalanced_parenthesis : ArithmeticError::missing_operator;
    }
    result.error = error_;
    if (failed()) result.value = 0;
    return result;
  }

 private:
  bool failed() const { return error_ != ArithmeticError::none; }
  const Token& peek(size_t ahead = 0) const { return tokens_[std::min(at_ + ahead, tokens_.size() - 1)]; }
  bool is_op(std::string_view op, size_t ahead = 0) const {
    return peek(ahead).kind == Token::Kind::op && peek(ahead).text == op;
  }
  std::int32_t fail(ArithmeticError error) {
    if (!failed()) error_ = error;
    return 0;
  }

  std::int32_t list() {
    std::int32_t value = assignment();
    while (!failed() && is_op(",")) {
      ++at_;
      value = assignment();
    }
    return value;
  }

  static bool is_assignment_op(const Token& token) {
    return token.kind == Token::Kind::op && !token.text.empty() && token.text.back() == '=';
  }

  std::int32_t assignment() {
    if (peek().kind != Token::Kind::name || !is_assignment_op(peek(1))) {
      if (peek().kind == Token::Kind::number && is_assignment_op(peek(1)))
        return fail(ArithmeticError::missing_operand);
      return binary(0);
    }
    const std::string name = peek().text;
    const std::string op = peek(1).text;
    at_ += 2;
    std::int32_t value = assignment();
    if (failed()) return 0;
    if (op != "=") value = apply(std::string_view(op).substr(0, op.size() - 1), variable(name), value, error_);
    if (failed()) return 0;
    variables_.set(name, std::to_string(value));
    return value;
  }

  // The binary levels, loosest first; each is left to right.
  static const std::vector<std::vector<std::string_view>>& levels() {
    static const std::vector<std::vector<std::string_view>> table{{"|"},        {"^"},      {"&"},
                                                                  {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    return table;
  }

  std::int32_t binary(size_t level) {
    if (level == levels().size()) return unary();
    std::int32_t value = binary(level + 1);
    for (;;) {
      if (failed()) return 0;
      std::string_view op;
      for (std::string_view candidate : levels()[level]) {
        if (is_op(candidate)) op = candidate;
      }
      if (op.empty()) return value;
      ++at_;
      const std::int32_t right = binary(level + 1);
      if (failed()) return 0;
      value = apply(op, value, right, error_);
    }
  }

  std::int32_t unary() {
    for (std::string_view op : {"!", "~", "-", "+"}) {
      if (!is_op(op)) continue;
      ++at_;
      const std::int32_t value = unary();
      if (op == "!") return value == 0 ? 1 : 0;
      if (op == "~") return ~value;
      if (op == "-") return wrap(-static_cast<std::int64_t>(value));
      return value;
    }
    return primary();
  }

  std::int32_t primary() {
    const Token& token = peek();
    if (token.kind == Token::Kind::number) {
      ++at_;
      return token.number;
    }
    if (token.kind == Token::Kind::name) {
      ++at_;
      return variable(token.text);
    }
    if (is_op("(")) {
      ++at_;
      const std::int32_t value = list();
      if (failed()) return 0;
      if (!is_op(")")) return fail(ArithmeticError::unbalanced_parenthesis);
      ++at_;
      return value;
    }
    return fail(ArithmeticError::missing_operand);
  }

  std::int32_t variable(const std::string& name) const {
    const auto text = variables_.get(name);
    return text ? number_of_text(*text) : 0;
  }

  std::vector<Token> tokens_;
  size_t at_ = 0;
  ArithmeticVariables& variables_;
  ArithmeticError error_ = ArithmeticError::none;
};

}  // namespace

std::int32_t number_of_text(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  size_t digits = 0;
  const std::string_view rest = text.substr(at);
  const int base = base_of(rest, digits);
  std::uint32_t n = 0;
  for (size_t i = digits; i < rest.size() && digit_value(rest[i]) < base; ++i) {
    n = n * static_cast<unsigned>(base) + static_cast<unsigned>(digit_value(rest[i]));
  }
  return static_cast<std::int32_t>(negative ? 0u - n : n);
}

ArithmeticResult evaluate_arithmetic(std::string_view expression, ArithmeticVariables& variables) {
  std::vector<Token> tokens;
  const ArithmeticError error = tokenize(expression, tokens);
  if (error != ArithmeticError::none) return ArithmeticResult{0, error};
  if (tokens.size() == 1) return ArithmeticResult{0, ArithmeticError::missing_operand};
  Evaluator evaluator(std::move(tokens), variables);
  return evaluator.run();
}

std::string_view arithmetic_message(ArithmeticError error) {
  switch (error) {
    case ArithmeticError::none: return "";
    case ArithmeticError::missing_operand: return "Missing operand.";
    case ArithmeticError::missing_operator: return "Missing operator.";
    case ArithmeticError::unbalanced_parenthesis: return "Unbalanced parenthesis.";
    case ArithmeticError::divide_by_zero: return "Divide by zero error.";
    case ArithmeticError::invalid_number:
      return "Invalid number.  Numeric constants are either decimal (17), hexadecimal (0x11), or octal (021).";
    case ArithmeticError::number_too_large: return "Invalid number.  Numbers are limited to 32-bits of precision.";
  }
  return "";
}

int arithmetic_errorlevel(ArithmeticError error) {
  switch (error) {
    case ArithmeticError::none: return 0;
    case ArithmeticError::unbalanced_parenthesis: return 1073750988;
    case ArithmeticError::missing_operand: return 1073750989;
    case ArithmeticError::missing_operator: return 1073750990;
    case ArithmeticError::invalid_number: return 1073750991;
    case ArithmeticError::number_too_large: return 1073750992;
    case ArithmeticError::divide_by_zero: return 1073750993;
  }
  return 0;
}

}  // namespace runbat
