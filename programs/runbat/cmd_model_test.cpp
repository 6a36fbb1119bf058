// A second reading of cmd.exe's batch language, written from its
// documentation alone: random programs of SET /A, multi-line IF/ELSE and
// FOR /L blocks, delayed expansion and CALL :label are made as trees, which
// the model carries out itself and writes out as a .CMD file for the
// runner. Both must leave the same screen and ERRORLEVEL. Seeded.
//
// What the documentation says and the model does: %NAME% is replaced when
// a line (a whole block) is read, !NAME! when its command runs (after
// SETLOCAL ENABLEDELAYEDEXPANSION, else it is text); SET /A's operators
// bind as * / %, then + -, then << >>, then &, ^, | (left to right),
// numbers are 32-bit; IF compares numbers as numbers; CALL :label runs the
// label's lines with %1... as its arguments until EXIT /B n, which sets
// ERRORLEVEL n.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runbat/runbat_test_support.h"

namespace runbat::testing {
namespace {

// ---- Expressions -------------------------------------------------------------------------------

struct Expr {
  // `variable` is a bare name, which SET /A looks up when it runs; `read_time` is `%A%` or `%%i`,
  // replaced before SET /A sees the text.
  enum class Kind { number, variable, read_time, binary };
  Kind kind = Kind::number;
  std::int32_t number = 0;
  std::string name;  // a variable, or the FOR variable's letter for %%i
  std::string op;
  // Copying a Stmt shares its expression tree, which is sound because a tree is not changed once
  // Maker has built it.
  std::shared_ptr<Expr> left, right;
};
using ExprPtr = std::shared_ptr<Expr>;

// FOR's variables are lower-case letters, the others upper-case names.
bool is_loop(const std::string& name) { return name.size() == 1 && name[0] >= 'a' && name[0] <= 'z'; }

// A higher number binds tighter. Only the writer uses this, to place brackets; the model follows
// the tree itself, so both readings agree only while these numbers match the order in which the
// runner groups operators.
int precedence(const std::string& op) {
  if (op == "*" || op == "/" || op == "%") return 6;
  if (op == "+" || op == "-") return 5;
  if (op == "<<" || op == ">>") return 4;
  if (op == "&") return 3;
  if (op == "^") return 2;
  return 1;  // |
}

// ---- Statements --------------------------------------------------------------------------------

// A piece of ECHO's text: a word, %NAME%, !NAME!, %%i or %1.
struct Part {
  enum class Kind { word, read_time, delayed, loop, argument };
  Kind kind = Kind::word;
  // Holds the name without its marks. For a loop variable or an argument only the first character
  // is used, so it must not be empty.
  std::string text;
};

// One flat record for every kind of statement; `kind` decides which fields have a meaning, and the
// rest keep their defaults.
struct Stmt {
  enum class Kind { echo, set_word, set_arith, if_, for_l, call };
  Kind kind = Kind::echo;
  // set_word also keeps its value here, as parts[0], so that kind needs at least one part.
  std::vector<Part> parts;  // echo; call's arguments
  std::string name;         // set's variable
  std::string op;           // set /a's "=" or "+=" ...; if's operator
  ExprPtr expr;
  Part left, right;                   // if's operands
  std::vector<Stmt> then, otherwise;  // for's body is `then`
  char letter = 'i';                  // for's variable
  int from = 0, step = 1, to = 0;
};

struct Program {
  bool delayed = false;
  std::vector<Stmt> main;
  std::vector<Stmt> sub;  // :sub's lines, before its EXIT /B
  int sub_exit = 0;
};

// ---- The model ---------------------------------------------------------------------------------

struct Model {
  // A reference, so the Program must outlive the Model that plays it.
  const Program& program;
  std::map<std::string, std::string> variables;
  std::string screen;
  int errorlevel = 0;
  int steps = 0;

  // What one line sees: the variables when it was read, the loop's
  // variables and the arguments of the CALL it runs in.
  struct Scope {
    // A full copy and not a reference: SET inside a block must not change what `%A%` gives there.
    // With A=1, a block that sets A to 2 and then echoes `%A% !A!` shows "1 2" under delayed
    // expansion.
    std::map<std::string, std::string> read_time;
    int read_errorlevel = 0;
    std::map<char, int> loops;
    std::vector<std::string> arguments;
  };

  std::string value(const std::map<std::string, std::string>& from, const std::string& name) const {
    const auto found = from.find(name);
    return found == from.end() ? std::string() : found->second;
  }

  // Text that is no number counts as 0, so "red" adds nothing in SET /A. Only the characters are
  // checked, and stoll throws on a lone "-"; the values that reach this come from to_string or
  // from Maker's words, which never take that form.
  static std::int32_t number(const std::string& text) {
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return 0;
    return static_cast<std::int32_t>(std::stoll(text));
  }

  std::string part(const Part& p, const Scope& scope) const {
    switch (p.kind) {
      case Part::Kind::word: return p.text;
      case Part::Kind::read_time:
        // ERRORLEVEL is not in the variables map. It is copied beside them when the line is read,
        // so it too stays the same through a whole block.
        return p.text == "ERRORLEVEL" ? std::to_string(scope.read_errorlevel) : value(scope.read_time, p.text);
      // Without delayed expansion the marks are plain text, so `!A!` is echoed, compared or passed
      // on as those three characters.
      case Part::Kind::delayed: return program.delayed ? value(variables, p.text) : "!" + p.text + "!";
      // at() throws for a letter with no value, so a loop part may stand only inside the FOR that
      // sets it; Maker picks from the letters of the enclosing loops.
      case Part::Kind::loop: return std::to_string(scope.loops.at(p.text[0]));
      case Part::Kind::argument: {
        // `%1` is arguments[0]. An argument that the CALL did not pass gives empty text.
        const size_t i = static_cast<size_t>(p.text[0] - '1');
        return i < scope.arguments.size() ? scope.arguments[i] : std::string();
      }
    }
    return {};
  }

  // Keeps the low 32 bits: 2147483648 becomes -2147483648. The step through the unsigned type
  // drops the higher bits first.
  static std::int32_t wrap(std::int64_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n)); }

  // Operands are widened to 64 bits, so that a sum or product of two 32-bit numbers fits before
  // wrap() cuts it down. Division and shifts have no checks here and rely on Maker, which gives
  // them only literal right sides: 1 to 9 for / and %, 0 to 8 for shifts.
  std::int32_t evaluate(const Expr& e, const Scope& scope) const {
    switch (e.kind) {
      case Expr::Kind::number: return e.number;
      // The live value, even inside a block and with delayed expansion off, since SET /A resolves
      // bare names itself.
      case Expr::Kind::variable: return number(value(variables, e.name));
      case Expr::Kind::read_time:
        return is_loop(e.name) ? scope.loops.at(e.name[0]) : number(value(scope.read_time, e.name));
      case Expr::Kind::binary: break;
    }
    const std::int64_t a = evaluate(*e.left, scope);
    const std::int64_t b = evaluate(*e.right, scope);
    if (e.op == "*") return wrap(a * b);
    if (e.op == "/") return wrap(a / b);
    if (e.op == "%") return wrap(a % b);
    if (e.op == "+") return wrap(a + b);
    if (e.op == "-") return wrap(a - b);
    // Shifted as unsigned, so bits pushed out at the top are lost and a negative number needs no
    // special case.
    if (e.op == "<<") return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << b);
    // Narrowed to the signed type first, so the sign is kept: -8 >> 1 is -4.
    if (e.op == ">>") return wrap(static_cast<std::int32_t>(a) >> b);
    if (e.op == "&") return wrap(a & b);
    if (e.op == "^") return wrap(a ^ b);
    return wrap(a | b);
  }

  // Both operands are expanded before anything is compared, so the operator sees only text. "=="
  // compares that text exactly, while the others work from an order of -1, 0 or 1.
  bool holds(const Stmt& s, const Scope& scope) const {
    const std::string a = part(s.left, scope);
    const std::string b = part(s.right, scope);
    if (s.op == "==") return a == b;
    auto whole = [](const std::string& t) {
      return !t.empty() && t.find_first_not_of("-0123456789") == std::string::npos;
    };
    // Two whole numbers compare by value, so "10" is greater than "9", although as text it would
    // come first. If either side is something else, such as "red" or an unreplaced `!A!`, both
    // compare character by character.
    const int order =
        whole(a) && whole(b) ? (number(a) < number(b) ? -1 : number(a) > number(b)) : (a < b ? -1 : a > b);
    if (s.op == "EQU") return order == 0;
    if (s.op == "NEQ") return order != 0;
    if (s.op == "LSS") return order < 0;
    if (s.op == "LEQ") return order <= 0;
    if (s.op == "GTR") return order > 0;
    return order >= 0;
  }

  // Blocks of IF and FOR run with the scope they were given and not a new one, which is what
  // freezes `%NAME%` for the whole block. The scope is not const because FOR stores its variable
  // in it.
  void run(const Stmt& s, Scope& scope) {
    ++steps;
    switch (s.kind) {
      case Stmt::Kind::echo: {
        std::string line;
        // The blank is added even for a part that expands to nothing, as it stands in the written
        // line: "say", an empty argument and "x" give "say  x" with two blanks.
        for (const Part& p : s.parts) line += (line.empty() ? "" : " ") + part(p, scope);
        screen += line + "\r\n";
        break;
      }
      case Stmt::Kind::set_word: variables[s.name] = s.parts[0].text; break;
      case Stmt::Kind::set_arith: {
        std::int32_t v = evaluate(*s.expr, scope);
        // The right side is already a single number here, so the compound operator applies to all
        // of it. With A=7, `A-=2+1` first gives 3 and then 7-3=4, not 7-2+1=6. The last character
        // of the operator is cut off to get the plain one, and the left side is the live variable.
        if (s.op != "=") {
          Expr compound{Expr::Kind::binary,
                        0,
                        {},
                        s.op.substr(0, s.op.size() - 1),
                        std::make_shared<Expr>(Expr{Expr::Kind::variable, 0, s.name, {}, {}, {}}),
                        std::make_shared<Expr>(Expr{Expr::Kind::number, v, {}, {}, {}, {}})};
          v = evaluate(compound, scope);
        }
        variables[s.name] = std::to_string(v);
        break;
      }
      case Stmt::Kind::if_:
        // The condition is tested once, before the chosen block starts, so a SET in the block
        // cannot switch branches. A missing ELSE is an empty list and runs nothing.
        for (const Stmt& inner : holds(s, scope) ? s.then : s.otherwise) run(inner, scope);
        break;
      case Stmt::Kind::for_l:
        // Both ends are included, and the sign of the step picks the test: from 3, step -1, to 1
        // runs 3, 2, 1. A step of 0 would not end when `from` is at or above `to`; Maker does not
        // produce one.
        for (int i = s.from; s.step > 0 ? i <= s.to : i >= s.to; i += s.step) {
          scope.loops[s.letter] = i;
          for (const Stmt& inner : s.then) run(inner, scope);
        }
        // Erasing is right only because a nested loop uses another letter; with the same letter
        // the outer loop would lose its value here.
        scope.loops.erase(s.letter);
        break;
      case Stmt::Kind::call: {
        // A fresh scope: the label's lines see neither the loop variables nor the frozen values of
        // the caller. The arguments are expanded with the caller's scope, before the first of
        // those lines can change a variable.
        Scope called;
        for (const Part& p : s.parts) called.arguments.push_back(part(p, scope));
        for (const Stmt& line : program.sub) {
          // Taken again for each line, because the label's lines are read one at a time even when
          // the CALL stands in a block. After `set A=5` the next line's `%A%` is therefore 5.
          called.read_time = variables;
          called.read_errorlevel = errorlevel;
          run(line, called);
        }
        // Set only after the lines have run, so `%ERRORLEVEL%` inside the label still shows the
        // value from before this CALL.
        errorlevel = program.sub_exit;
        break;
      }
    }
  }

  // Each top-level statement counts as one line read: it gets a new scope with the variables as
  // the statement before left them, and all its inner blocks share that scope.
  void run_main() {
    for (const Stmt& line : program.main) {
      Scope scope;
      scope.read_time = variables;
      scope.read_errorlevel = errorlevel;
      run(line, scope);
    }
  }
};

// ---- Writing a program as cmd.exe's text -----------------------------------------------------

std::string written(const Part& p) {
  switch (p.kind) {
    case Part::Kind::word: return p.text;
    case Part::Kind::read_time: return "%" + p.text + "%";
    case Part::Kind::delayed: return "!" + p.text + "!";
    // Two marks, because the text goes into a batch file; a single one is the form for a typed
    // line.
    case Part::Kind::loop: return "%%" + p.text;
    case Part::Kind::argument: return "%" + p.text;
  }
  return {};
}

// Writes the tree so that a reader who applies the operators' order gets the same tree back. The
// variable kinds stay references here, and the runner has to replace them.
std::string written(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::number: return std::to_string(e.number);
    case Expr::Kind::variable: return e.name;
    case Expr::Kind::read_time: return is_loop(e.name) ? "%%" + e.name : "%" + e.name + "%";
    case Expr::Kind::binary: break;
  }
  // Brackets only where the operators' order needs them (left to right).
  auto side = [&](const Expr& child, bool right) {
    // A right child of equal precedence needs brackets, as grouping runs from the left: 8-(3-2) is
    // 7, but 8-3-2 is 3. A left child needs them only when it binds more loosely, as in (1+2)*3.
    const bool bracket = child.kind == Expr::Kind::binary && (precedence(child.op) < precedence(e.op) ||
                                                              (right && precedence(child.op) == precedence(e.op)));
    return bracket ? "(" + written(child) + ")" : written(child);
  };
  // The remainder sign is doubled because `%%` in a batch file becomes one '%' before SET /A reads
  // it.
  return side(*e.left, false) + (e.op == "%" ? "%%" : e.op) + side(*e.right, true);
}

// Declared ahead because write_line and write_lines call each other for nested blocks.
void write_lines(const std::vector<Stmt>& stmts, const std::string& indent, std::vector<std::string>& lines);

void write_line(const Stmt& s, const std::string& indent, std::vector<std::string>& lines) {
  std::string text;
  switch (s.kind) {
    case Stmt::Kind::echo:
      text = "echo";
      for (const Part& p : s.parts) text += " " + written(p);
      break;
    case Stmt::Kind::set_word: text = "set " + s.name + "=" + s.parts[0].text; break;
    // The quotes keep &, |, ^, << and >> in the expression from being read as the command line's
    // own operators.
    case Stmt::Kind::set_arith: text = "set /a \"" + s.name + s.op + written(*s.expr) + "\""; break;
    case Stmt::Kind::call:
      text = "call :sub";
      for (const Part& p : s.parts) text += " " + written(p);
      break;
    case Stmt::Kind::if_:
      lines.push_back(indent + "if " + written(s.left) + " " + s.op + " " + written(s.right) + " (");
      write_lines(s.then, indent + "  ", lines);
      if (!s.otherwise.empty()) {
        // The bracket, ELSE and the next bracket must share one line: the parser looks for ELSE
        // only on the line where the first block closes.
        lines.push_back(indent + ") else (");
        write_lines(s.otherwise, indent + "  ", lines);
      }
      lines.push_back(indent + ")");
      return;
    case Stmt::Kind::for_l:
      lines.push_back(indent + "for /L %%" + std::string(1, s.letter) + " in (" + std::to_string(s.from) + "," +
                      std::to_string(s.step) + "," + std::to_string(s.to) + ") do (");
      write_lines(s.then, indent + "  ", lines);
      lines.push_back(indent + ")");
      return;
  }
  // Only the one-line kinds get here; IF and FOR have already pushed their lines and returned.
  lines.push_back(indent + text);
}

void write_lines(const std::vector<Stmt>& stmts, const std::string& indent, std::vector<std::string>& lines) {
  for (const Stmt& s : stmts) write_line(s, indent, lines);
}

std::vector<std::string> program_lines(const Program& program) {
  std::vector<std::string> lines{"@echo off"};
  if (program.delayed) lines.emplace_back("setlocal enabledelayedexpansion");
  write_lines(program.main, "", lines);
  // Ends the main part, which would otherwise run on into the label's lines and take its exit
  // code.
  lines.emplace_back("goto :eof");
  lines.emplace_back(":sub");
  write_lines(program.sub, "", lines);
  lines.push_back("exit /b " + std::to_string(program.sub_exit));
  return lines;
}

// ---- Random programs -----------------------------------------------------------------------------

class Maker {
 public:
  // The same seed gives the same programs. Numbers are taken from the engine by remainder, not
  // through a library distribution, whose results may differ between standard libraries. Adding or
  // removing a single draw changes everything that is generated after it.
  explicit Maker(std::uint32_t seed) : random_(seed) {}

  // Gives 0 to n-1; n must not be 0.
  size_t below(size_t n) { return static_cast<size_t>(random_() % n); }
  bool one_in(size_t n) { return below(n) == 0; }
  // Just three names, so that statements often read and overwrite each other's variables.
  std::string variable() { return std::string(1, static_cast<char>('A' + below(3))); }
  // Both ends are included: small(0, 8) draws from nine values.
  int small(int from, int to) {
    const auto count = static_cast<size_t>(to - from) + 1;
    return from + static_cast<int>(below(count));
  }

  // `loops` holds the letters of the FOR loops around this place, outermost first. Depth falls by
  // one per operator, so a tree started at 3 has at most three levels of operators above its
  // leaves.
  ExprPtr expr(int depth, const std::string& loops) {
    auto e = std::make_shared<Expr>();
    if (depth == 0 || one_in(3)) {
      // The fourth leaf, a loop variable, is on offer only inside a loop; outside there is no
      // letter to choose.
      const size_t leaf = below(loops.empty() ? 3 : 4);
      if (leaf == 0) {
        e->number = small(0, 20);
      } else if (leaf == 1) {
        e->kind = Expr::Kind::variable;
        e->name = variable();
      } else {
        e->kind = Expr::Kind::read_time;
        e->name = leaf == 2 ? variable() : std::string(1, loops[below(loops.size())]);
      }
      return e;
    }
    static const char* const ops[] = {"*", "/", "%", "+", "-", "<<", ">>", "&", "^", "|"};
    e->kind = Expr::Kind::binary;
    e->op = ops[below(10)];
    e->left = expr(depth - 1, loops);
    // These four get a literal on the right, which rules out division by zero and shift counts out
    // of range. The two-character operators are the shifts.
    if (e->op == "/" || e->op == "%" || e->op == "<<" || e->op == ">>") {
      const bool shift = e->op.size() == 2;
      e->right = std::make_shared<Expr>(Expr{Expr::Kind::number, shift ? small(0, 8) : small(1, 9), {}, {}, {}, {}});
    } else {
      e->right = expr(depth - 1, loops);
    }
    return e;
  }

  Part part(const std::string& loops, bool in_sub) {
    // The fifth kind, an argument, comes up only in the label's lines. Kind 3 outside a loop falls
    // through to the word "x".
    const size_t kind = below(in_sub ? 5 : 4);
    if (kind == 0) return Part{Part::Kind::word, one_in(2) ? "v" : "at"};
    if (kind == 1) return Part{Part::Kind::read_time, one_in(6) ? "ERRORLEVEL" : variable()};
    if (kind == 2) return Part{Part::Kind::delayed, variable()};
    if (kind == 3 && !loops.empty()) return Part{Part::Kind::loop, std::string(1, loops[below(loops.size())])};
    if (kind == 4) return Part{Part::Kind::argument, one_in(2) ? "1" : "2"};
    return Part{Part::Kind::word, "x"};
  }

  // An operand is never empty, since A, B and C are set at the start of a program. That matters
  // for IF, where the parser refuses a condition with an empty side.
  Part operand() {
    const size_t kind = below(4);
    if (kind == 0) return Part{Part::Kind::word, one_in(4) ? "red" : std::to_string(small(0, 9))};
    return Part{kind == 1 ? Part::Kind::delayed : Part::Kind::read_time, variable()};
  }

  // At depth 0, or in the label's lines, only ECHO and the two forms of SET can be drawn. So the
  // label never calls itself and nesting is bounded, which makes every program end.
  Stmt statement(int depth, const std::string& loops, bool in_sub) {
    Stmt s;
    const size_t kind = below(depth > 0 && !in_sub ? 11 : 7);
    if (kind < 3) {
      s.kind = Stmt::Kind::echo;
      s.parts.push_back(Part{Part::Kind::word, "say"});
      for (size_t n = 1 + below(3); n > 0; --n) s.parts.push_back(part(loops, in_sub));
    } else if (kind == 3) {
      s.kind = Stmt::Kind::set_word;
      s.name = variable();
      s.parts.push_back(Part{Part::Kind::word, one_in(2) ? "red" : std::to_string(small(0, 30))});
    } else if (kind < 7) {
      static const char* const assign[] = {"=", "+=", "-=", "*=", "|=", "^="};
      s.kind = Stmt::Kind::set_arith;
      s.name = variable();
      s.op = assign[below(6)];
      s.expr = expr(3, loops);
    } else if (kind < 9) {
      static const char* const compare[] = {"EQU", "NEQ", "LSS", "LEQ", "GTR", "GEQ", "=="};
      s.kind = Stmt::Kind::if_;
      s.left = operand();
      s.op = compare[below(7)];
      s.right = operand();
      s.then = block(depth - 1, loops);
      if (one_in(2)) s.otherwise = block(depth - 1, loops);
    } else if (kind == 9 && loops.size() < 2) {
      s.kind = Stmt::Kind::for_l;
      s.letter = loops.empty() ? 'i' : 'j';
      s.from = small(0, 3);
      s.step = one_in(3) ? -1 : small(1, 2);
      // The end is placed on the side the step moves towards, so a loop makes at least one pass
      // and at most five. From 2, step 2, to 5 runs 2 and 4.
      s.to = s.step > 0 ? s.from + small(0, 4) : s.from - small(0, 3);
      s.then = block(depth - 1, loops + s.letter);
    } else {
      s.kind = Stmt::Kind::call;
      s.parts.push_back(operand());
      if (one_in(2)) s.parts.push_back(operand());
    }
    return s;
  }

  std::vector<Stmt> block(int depth, const std::string& loops) {
    std::vector<Stmt> stmts;
    for (size_t n = 1 + below(3); n > 0; --n) stmts.push_back(statement(depth, loops, false));
    return stmts;
  }

  Program program() {
    Program p;
    p.delayed = !one_in(4);
    // Every variable gets a number first, so no later statement reads an unset one.
    for (char v : std::string("ABC")) {
      Stmt init;
      init.kind = Stmt::Kind::set_arith;
      init.name = std::string(1, v);
      init.op = "=";
      init.expr = std::make_shared<Expr>(Expr{Expr::Kind::number, small(0, 9), {}, {}, {}, {}});
      p.main.push_back(init);
    }
    for (size_t n = 2 + below(5); n > 0; --n) p.main.push_back(statement(2, "", false));
    // The variables at the end, so that every program shows what it computed.
    Stmt last;
    // `last` keeps the default kind, echo. As a top-level line of its own it reads the final
    // values, which makes its `%A%` form work with delayed expansion on or off.
    for (const char* v : {"A", "B", "C"}) last.parts.push_back(Part{Part::Kind::read_time, v});
    last.parts.push_back(Part{Part::Kind::read_time, "ERRORLEVEL"});
    p.main.push_back(last);
    for (size_t n = 1 + below(3); n > 0; --n) p.sub.push_back(statement(0, "", true));
    p.sub_exit = small(0, 3);
    return p;
  }

 private:
  std::mt19937 random_;
};

// ---- Playing a program both ways ----------------------------------------------------------------

struct Played {
  std::string screen;
  int errorlevel = 0;
};

// Platform, screen and machine are built anew for each program, so no file, variable or output
// carries over to the next.
Played play_runner(const std::vector<std::string>& lines) {
  con::testing::TestPlatform platform;
  TranscriptScreen screen;
  Machine machine{screen, platform.files(), platform.folders(), platform.programs(), platform.clock(), platform.host()};
  Settings settings;
  settings.runner_path = "/opt/runbat";
  settings.most_steps = 5000;
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  platform.put_file("T.CMD", bytes);
  Played played;
  played.errorlevel = run_batch(machine, settings, "T", {}).errorlevel;
  played.screen = screen.transcript;
  return played;
}

// One Maker makes all the programs in turn, so the nth depends on those before it and cannot be
// made from the seed alone. The run stops after five differences, enough to show a pattern without
// flooding the log.
void compare(std::uint32_t seed, int count) {
  Maker maker(seed);
  int differing = 0;
  for (int n = 0; n < count && differing < 5; ++n) {
    const Program program = maker.program();
    Model model{program, {}, {}, 0, 0};
    model.run_main();
    const std::vector<std::string> lines = program_lines(program);
    const Played actual = play_runner(lines);
    if (actual.screen == model.screen && actual.errorlevel == model.errorlevel) continue;
    ++differing;
    std::string shown;
    for (const std::string& line : lines) shown += "  | " + line + "\n";
    // Records the failure and goes on, printing the whole batch file so that it can be run by
    // hand.
    ADD_FAILURE() << "T.CMD\n"
                  << shown << "model screen:  [" << model.screen << "]\nrunner screen: [" << actual.screen
                  << "]\nerrorlevel " << model.errorlevel << " / " << actual.errorlevel;
  }
}

TEST(CmdModel, ArithmeticBlocksDelayedExpansionAndCallsAgree) { compare(78, 2000); }

}  // namespace
}  // namespace runbat::testing
