/*
 * Turns the text of a cmd.exe line into a tree of CmdNode, or reports a syntax error or that more
 * lines are needed. read_logical_line joins lines and parses again until a block or FOR set that
 * was left open closes. Parser goes down from '&' lists through && and ||, pipes and single
 * statements, and blocks, IF and FOR lead back up to the lists. Its functions share one reading
 * place, the bracket depth and two stop signs, an error and needs_more; callers have to check
 * these after each call, because an empty result may also just mean that nothing stood there.
 */
#include "runbat/cmd_parse.h"

#include <utility>

#include "runbat/dos_text.h"

namespace runbat {

namespace {

constexpr std::string_view incorrect_syntax = "The syntax of the command is incorrect.";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One pass over the text with the block depth; each function reads one
// level of cmd.exe's grammar, loosest first.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  CmdParse run() {
    CmdParse result;
    std::optional<CmdNode> node = sequence();
    // Each pass takes at least the line break, so the loop ends even when the following line holds
    // no statement.
    while (error_.empty() && !needs_more_ && peek() == '\n') {
      ++at_;  // the lines after a block that closed: statements of their own
      std::optional<CmdNode> more = sequence();
      if (!more) continue;
      if (!node) {
        node = std::move(more);
        continue;
      }
      // Lines are joined two at a time to the left: a, b, c becomes ((a, b), c), which runs in the
      // same order.
      CmdNode joined;
      joined.kind = CmdNode::Kind::sequence;
      joined.children.push_back(std::move(*node));
      joined.children.push_back(std::move(*more));
      node = std::move(joined);
    }
    // Text left over belongs to no statement: in `(echo a) b` the block is complete and the
    // message names "b".
    if (error_.empty() && !needs_more_ && at_ < text_.size())
      error_ = std::string(1, peek()) + " was unexpected at this time.";
    result.needs_more = needs_more_;
    result.error = error_;
    // A blank line or a label ends here with no node, no error and no need for more, so callers
    // must allow for an empty node.
    if (error_.empty() && !needs_more_) result.node = std::move(node);
    return result;
  }

 private:
  // Gives '\0' past the end, so looking ahead needs no bounds check of its own.
  char peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
  bool at_end_of_line() const { return at_ >= text_.size() || text_[at_] == '\n'; }
  // A ')' closes something only inside a block; at depth 0 it is ordinary text, as in `echo :)`.
  bool at_close() const { return depth_ > 0 && peek() == ')'; }
  bool stopped() const { return !error_.empty() || needs_more_; }
  void skip_blanks() {
    while (is_blank(peek())) ++at_;
  }
  // Keeps the first message. A caller further up may fail too while unwinding, and its more
  // general text must not replace the exact one.
  void fail(std::string_view message) {
    if (error_.empty()) error_ = std::string(message);
  }

  // The word at the reading place, upper-cased, without taking it.
  std::string word_ahead() const {
    size_t end = at_;
    while (end < text_.size() && !is_delimiter(text_[end]) &&
           std::string_view("()/\"&|<>\n^").find(text_[end]) == std::string_view::npos) {
      ++end;
    }
    return upper_case(text_.substr(at_, end - at_));
  }
  // Compares the whole word, so "INTO" is not taken for "IN"; when it does not match, the reading
  // place stays put.
  bool take_word(std::string_view word) {
    if (word_ahead() != word) return false;
    at_ += word.size();
    return true;
  }

  // A single part is handed back as it is, so a plain command is not wrapped in a sequence or
  // pipe. Callers rule out an empty list first.
  static CmdNode joined(CmdNode::Kind kind, std::vector<CmdNode> parts) {
    if (parts.size() == 1) return std::move(parts[0]);
    CmdNode node;
    node.kind = kind;
    node.children = std::move(parts);
    return node;
  }

  // Parts that turn out empty are skipped, so a '&' with nothing after it is accepted. A double
  // "&&" does not show up here, as and_or() has already taken it.
  std::optional<CmdNode> sequence() {
    std::vector<CmdNode> parts;
    for (;;) {
      if (auto part = and_or()) parts.push_back(std::move(*part));
      if (stopped() || peek() != '&') break;
      ++at_;
    }
    if (parts.empty()) return std::nullopt;
    return joined(CmdNode::Kind::sequence, std::move(parts));
  }

  // Both operators have the same rank and group from the left: `a && b || c` becomes
  // or_else(and_then(a, b), c).
  std::optional<CmdNode> and_or() {
    std::optional<CmdNode> left = pipeline();
    for (;;) {
      if (stopped()) return left;
      const bool both = peek() == '&' && peek(1) == '&';
      const bool either = peek() == '|' && peek(1) == '|';
      if (!both && !either) return left;
      at_ += 2;
      std::optional<CmdNode> right = pipeline();
      if (!left || !right) {
        // A missing side is an error only if the text is complete; an open block on the right asks
        // for more lines instead.
        if (!needs_more_) fail(std::string(both ? "&&" : "||") + " was unexpected at this time.");
        return std::nullopt;
      }
      CmdNode node;
      node.kind = both ? CmdNode::Kind::and_then : CmdNode::Kind::or_else;
      node.children.push_back(std::move(*left));
      node.children.push_back(std::move(*right));
      left = std::move(node);
    }
  }

  std::optional<CmdNode> pipeline() {
    std::vector<CmdNode> parts;
    for (;;) {
      std::optional<CmdNode> part = statement();
      if (stopped()) return std::nullopt;
      if (part) parts.push_back(std::move(*part));
      // "||" is left for and_or(); only a single bar continues the pipe.
      if (peek() != '|' || peek(1) == '|') break;
      if (!part) {
        fail("| was unexpected at this time.");
        return std::nullopt;
      }
      ++at_;
    }
    if (parts.empty()) return std::nullopt;
    return joined(CmdNode::Kind::pipe, std::move(parts));
  }

  // Blocks and IFs inside each other, as deep as a line may go: a line of
  // thousands of '(' is refused rather than read by as many calls.
  static constexpr int deepest = 200;

  std::optional<CmdNode> statement() {
    // Counts the statements open inside each other. The refusal does not count back down, as the
    // error ends the parse anyway.
    if (++nesting_ > deepest) {
      fail("The line is nested too deeply.");
      return std::nullopt;
    }
    std::optional<CmdNode> node = statement_here();
    --nesting_;
    return node;
  }

  std::optional<CmdNode> statement_here() {
    bool hidden = false;
    // Delimiters and '@' may come in any order before a command; one '@' is enough to hide this
    // statement, and it does not carry over to the next.
    for (; is_delimiter(peek()) || peek() == '@'; ++at_) {
      if (peek() == '@') hidden = true;
    }
    // Nothing to read here, which is not an error in itself; the caller knows whether a command
    // was required.
    if (at_end_of_line() || at_close() || peek() == '&' || peek() == '|') return std::nullopt;
    std::optional<CmdNode> node;
    if (peek() == '(') {
      node = block();
    } else if (peek() == ':' || word_ahead() == "REM") {
      node = comment();
    } else if (word_ahead() == "IF") {
      at_ += 2;
      node = if_statement();
    } else if (word_ahead() == "FOR") {
      at_ += 3;
      node = for_statement();
    } else {
      node = simple();
    }
    if (node) node->hidden = hidden;
    return node;
  }

  // REM and labels: the rest of the line is text, '&' and '(' too.
  std::optional<CmdNode> comment() {
    // Stops only at the line break, so even a ')' in a REM inside a block does not close that
    // block.
    const size_t start = at_;
    while (!at_end_of_line()) ++at_;
    // A label leaves no node behind; its line is just passed over.
    if (text_[start] == ':') return std::nullopt;
    CmdNode node;
    node.text = std::string(text_.substr(start, at_ - start));
    return node;
  }

  std::optional<CmdNode> block() {
    ++at_;
    ++depth_;
    CmdNode node;
    node.kind = CmdNode::Kind::block;
    for (;;) {
      while (is_blank(peek()) || peek() == '\n') ++at_;
      if (at_ >= text_.size()) {
        // The text ended before the ')'. depth_ may stay raised, because the longer text is read
        // by a new Parser.
        needs_more_ = true;
        return std::nullopt;
      }
      if (peek() == ')') break;
      if (auto statement = sequence()) node.children.push_back(std::move(*statement));
      if (stopped()) return std::nullopt;
    }
    ++at_;
    // Lowered before the redirections are read, so that in `((echo a) > f)` the last bracket,
    // still at depth 1, ends the file name.
    --depth_;
    // Redirections after the bracket belong to the whole block, not to its last command.
    for (;;) {
      skip_blanks();
      if (!redirection_ahead()) break;
      node.redirections.push_back(redirection());
      if (stopped()) return std::nullopt;
    }
    return node;
  }

  bool redirection_ahead() const {
    return peek() == '>' || peek() == '<' || ((peek() == '1' || peek() == '2') && peek(1) == '>');
  }

  // Reads one redirection, with its optional stream digit. `2>&1` gives stream 2 and to_stream 1
  // and has no target; otherwise a file name must follow, and an empty one is an error that names
  // what stood there instead.
  CmdRedirection redirection() {
    CmdRedirection r;
    if (peek() == '1' || peek() == '2') r.stream = text_[at_++] - '0';
    if (peek() == '<') {
      r.kind = CmdRedirection::Kind::input;
      r.stream = 0;
      ++at_;
    } else if (peek(1) == '>') {
      r.kind = CmdRedirection::Kind::append;
      at_ += 2;
    } else {
      ++at_;
    }
    if (peek() == '&' && (peek(1) == '1' || peek(1) == '2')) {
      r.to_stream = peek(1) - '0';
      at_ += 2;
      return r;
    }
    skip_blanks();
    r.target = token([this](char c) {
      return is_blank(c) || c == '&' || c == '|' || c == '<' || c == '>' || (depth_ > 0 && c == ')');
    });
    if (r.target.empty())
      fail(std::string(at_end_of_line() ? "newline" : std::string(1, peek())) + " was unexpected at this time.");
    return r;
  }

  // Characters up to one `ends` takes, quotes grouping (and kept).
  template <typename Ends>
  std::string token(Ends ends) {
    std::string result;
    bool quoted = false;
    // A line break ends the token even inside an open quote.
    while (!at_end_of_line()) {
      const char c = peek();
      if (!quoted && ends(c)) break;
      if (c == '"') quoted = !quoted;
      result += c;
      ++at_;
    }
    return result;
  }

  // Collects a command's text with its redirections taken out, wherever they stand: `echo a >f b`
  // leaves "echo a  b" and one redirection. Quotes stay in the text and switch off the special
  // signs between them.
  std::optional<CmdNode> simple() {
    CmdNode node;
    bool quoted = false;
    while (!at_end_of_line() && !stopped()) {
      const char c = peek();
      if (!quoted && (c == '&' || c == '|' || at_close())) break;
      if (c == '"') quoted = !quoted;
      // The character after '^' is taken as plain text, so `^&` gives "&". Before a line break
      // both are dropped, and the command goes on with the next line.
      if (!quoted && c == '^') {
        if (at_ + 1 < text_.size() && text_[at_ + 1] != '\n') node.text += text_[at_ + 1];
        at_ += 2;
        continue;
      }
      // A digit names a stream only at the start or after a blank: `echo 2>f` redirects stream 2,
      // while in `echo a2>f` the 2 stays in the text.
      const bool stream_digit =
          !quoted && (c == '1' || c == '2') && peek(1) == '>' && (node.text.empty() || is_blank(node.text.back()));
      if (!quoted && (c == '<' || c == '>' || stream_digit)) {
        node.redirections.push_back(redirection());
        continue;
      }
      node.text += c;
      ++at_;
    }
    if (stopped()) return std::nullopt;
    return node;
  }

  // An IF operand: quotes group, a blank ends it, and so does "==" on the left.
  std::string operand(bool left) {
    skip_blanks();
    std::string result;
    bool quoted = false;
    while (!at_end_of_line()) {
      const char c = peek();
      if (!quoted && (is_blank(c) || (left && c == '=' && peek(1) == '='))) break;
      if (c == '"') quoted = !quoted;
      result += c;
      ++at_;
    }
    return result;
  }

  // Reads the parts in a fixed order: /I, then NOT, then the test. False means the condition is
  // malformed, and the caller reports it.
  bool condition(CmdCondition& c) {
    skip_blanks();
    // /I counts only when it stands alone; otherwise it is the start of the left operand.
    if (peek() == '/' && upper_char(peek(1)) == 'I' && (is_delimiter(peek(2)) || peek(2) == '\0')) {
      at_ += 2;
      c.ignore_case = true;
      skip_blanks();
    }
    if (take_word("NOT")) {
      c.negate = true;
      skip_blanks();
    }
    const std::string word = word_ahead();
    if (word == "EXIST" || word == "DEFINED" || word == "ERRORLEVEL" || word == "CMDEXTVERSION") {
      at_ += word.size();
      c.kind = word == "EXIST"        ? CmdCondition::Kind::exist
               : word == "DEFINED"    ? CmdCondition::Kind::defined
               : word == "ERRORLEVEL" ? CmdCondition::Kind::errorlevel
                                      : CmdCondition::Kind::cmdextversion;
      // These tests have one operand, so "==" in it has no special meaning and only a blank ends
      // it.
      c.left = operand(false);
      return !c.left.empty();
    }
    c.left = operand(true);
    skip_blanks();
    if (peek() == '=' && peek(1) == '=') {
      at_ += 2;
      c.op = "==";
    } else {
      c.op = word_ahead();
      if (c.op != "EQU" && c.op != "NEQ" && c.op != "LSS" && c.op != "LEQ" && c.op != "GTR" && c.op != "GEQ") {
        return false;
      }
      // All six operators are three letters long; a longer one would need its own length here.
      at_ += 3;
    }
    c.right = operand(false);
    return !c.left.empty() && !c.right.empty();
  }

  // A block, or the rest of the line up to a block's end.
  std::optional<CmdNode> body() {
    skip_blanks();
    if (at_end_of_line() || at_close()) {
      fail(incorrect_syntax);
      return std::nullopt;
    }
    if (peek() == '(') return block();
    // The rest of the line belongs to the body: in `if a==b echo x & echo y` both commands depend
    // on the condition.
    return sequence();
  }

  std::optional<CmdNode> if_statement() {
    CmdNode node;
    node.kind = CmdNode::Kind::if_;
    if (!condition(node.condition)) {
      fail(incorrect_syntax);
      return std::nullopt;
    }
    skip_blanks();
    const bool block_then = peek() == '(';
    std::optional<CmdNode> then = body();
    if (!then) {
      // The body can be empty without an error, for example when it is just a label; IF needs a
      // command there.
      if (!stopped()) fail(incorrect_syntax);
      return std::nullopt;
    }
    node.children.push_back(std::move(*then));
    skip_blanks();
    // Without brackets the word ELSE was already taken as part of the command's text, so it is
    // looked for only after a block, and on the same line, since skip_blanks() stops at a line
    // break.
    if (block_then && take_word("ELSE")) {
      std::optional<CmdNode> otherwise = body();
      if (!otherwise) {
        if (!stopped()) fail(incorrect_syntax);
        return std::nullopt;
      }
      node.children.push_back(std::move(*otherwise));
    }
    return node;
  }

  // FOR's /L, /F, /D or /R and what follows the switch ("options" or a folder).
  bool for_switch(CmdFor& loop) {
    loop.option = upper_char(peek(1));
    at_ += 2;
    if (std::string_view("LFDR").find(loop.option) == std::string_view::npos) return false;
    skip_blanks();
    // The quotes around /F's options are dropped, while a folder after /R keeps its own.
    if (loop.option == 'F' && peek() == '"') {
      ++at_;
      while (!at_end_of_line() && peek() != '"') loop.options += text_[at_++];
      if (peek() != '"') return false;
      ++at_;
    } else if (loop.option == 'R' && peek() != '%') {
      loop.options = token([](char c) { return is_blank(c); });
    }
    skip_blanks();
    return true;
  }

  // The set up to its closing bracket, quotes kept whole; a set still open
  // at the end of the text needs more lines.
  bool for_set(CmdFor& loop) {
    char quote = 0;
    while (at_ < text_.size() && (quote != 0 || peek() != ')')) {
      const char c = text_[at_++];
      // Only the same kind of quote closes an open one. In `('dir (x)')` the inner ')' is
      // therefore part of the set, and the second one ends it.
      if (quote == 0 && (c == '"' || c == '\'' || c == '`')) {
        quote = c;
      } else if (c == quote) {
        quote = 0;
      }
      loop.set += c == '\n' ? ' ' : c;
    }
    if (at_ >= text_.size()) {
      needs_more_ = true;
      return false;
    }
    ++at_;
    return true;
  }

  bool for_head(CmdFor& loop) {
    skip_blanks();
    if (peek() == '/' && !for_switch(loop)) return false;
    if (peek() != '%') return false;
    ++at_;
    // Takes both `%%V` of a batch file and `%V` of a typed line.
    if (peek() == '%') ++at_;
    loop.variable = peek();
    if (loop.variable == '\0' || is_blank(loop.variable)) return false;
    ++at_;
    skip_blanks();
    if (!take_word("IN")) return false;
    skip_blanks();
    if (peek() != '(') return false;
    ++at_;
    if (!for_set(loop)) return false;
    skip_blanks();
    return take_word("DO");
  }

  std::optional<CmdNode> for_statement() {
    CmdNode node;
    node.kind = CmdNode::Kind::for_;
    if (!for_head(node.loop)) {
      // for_head() also returns false when the set is still open, which calls for another line and
      // not for an error.
      if (!needs_more_) fail(incorrect_syntax);
      return std::nullopt;
    }
    std::optional<CmdNode> loop_body = body();
    if (!loop_body) return std::nullopt;
    node.children.push_back(std::move(*loop_body));
    return node;
  }

  // Only a view, so the text must outlive the Parser; the nodes hold their own copies.
  std::string_view text_;
  size_t at_ = 0;
  int depth_ = 0;
  int nesting_ = 0;
  bool needs_more_ = false;
  std::string error_;
};

}  // namespace

CmdParse parse_cmd_text(std::string_view text) { return Parser(text).run(); }

// Starts over from the first character each time a line is added, which spares the parser from
// saving its state. `next` is the index after the last line used: "if a==b (", "echo x", ")" read
// from 0 gives 3. Past the end it stays at `from`, and if the lines run out inside a block,
// needs_more stays set for the caller to see.
LogicalLine read_logical_line(const std::vector<std::string>& lines, size_t from) {
  LogicalLine line;
  line.next = from;
  if (from >= lines.size()) return line;
  line.text = lines[line.next++];
  line.parse = parse_cmd_text(line.text);
  while (line.parse.needs_more && line.next < lines.size()) {
    // The line break has to be kept, as it separates the statements of a block.
    line.text += '\n';
    line.text += lines[line.next++];
    line.parse = parse_cmd_text(line.text);
  }
  return line;
}

}  // namespace runbat
