// cmd.exe's lines: the next logical line read (over several lines while a
// block is open) into its structure, shown, and run node by node. `%NAME%`
// takes the variables as they were when the line was read, `!NAME!` as they
// are when its command runs; neither ever adds structure.
#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>

#include "runbat/interpreter_state.h"
#include "runbat/set_arithmetic.h"

namespace runbat {

namespace {

// What the running logical line shares: the variables when it was read and
// the FOR variables in force.
struct CmdScope {
  // Filled before the line runs and left alone after, so with X at 1 `(set X=2 & echo %X%)` still
  // shows 1.
  Variables read_time;
  int read_errorlevel = 0;
  size_t depth = 0;  // the frame it belongs to
  // Used as a stack: each round adds its values at the end and takes them off again, so a nested
  // loop's body sees the outer ones too.
  std::vector<std::pair<char, std::string>> for_values;
  bool failed = false;  // the last command's outcome, for && and ||
};

// Takes off one pair at most. The length test keeps a lone quote, which is both first and last
// character, from being cut as a pair.
std::string unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// A redirection target as a DOS name: quotes off, '/' read as '\'.
std::string dos_target(std::string_view text) {
  // Blanks go first, or the quotes would not stand at the ends: ` "a/b.txt"` becomes `a\b.txt`.
  std::string name = unquoted(trim_blanks(text));
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// ---- One node's redirections --------------------------------------------------------------

// The streams a node runs with while its redirections are open: files are
// written whole when it ends, and the error stream is given back.
class Redirected {
 public:
  Redirected(Interpreter& run, Output& out, Input& in)
      : run_(run), out_(&out), in_(in), screen_(run.machine.screen), saved_errors_(run.errors) {}
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;
  // Covers the ways out that skip finish: a redirection that failed to open, or an exception
  // passing through. Without it run_.errors could point into a buffer that is gone. The files are
  // not written then.
  ~Redirected() { run_.errors = saved_errors_; }

  // Left to right, because a join takes the stream as it stands at that moment. `>x 2>&1` sends
  // both to x, while `2>&1 >x` leaves the errors on the earlier output. On false the caller must
  // not run the node.
  bool open(const std::vector<CmdRedirection>& redirections, const CmdReferences& references) {
    for (const CmdRedirection& r : redirections) {
      if (!open_one(r, references)) return false;
    }
    return true;
  }

  // The error stream goes back first, so that a failed write is reported outside and not into one
  // of the buffers being saved. With `echo a >x >y` both files are written, x with nothing in it.
  void finish() {
    run_.errors = saved_errors_;
    for (const auto& [path, buffer] : files_) {
      if (!run_.write_file(path, buffer->bytes_)) run_.message("The process cannot access the file.");
    }
  }

  Output& out() { return *out_; }
  Input& in() { return in_; }

 private:
  // A null run_.errors stands for the screen. The cast gives both branches the same type.
  Output& errors() { return run_.errors ? *run_.errors : static_cast<Output&>(screen_); }

  bool open_one(const CmdRedirection& r, const CmdReferences& references) {
    if (r.to_stream != 0) {
      // Joining shares the stream itself, so both write into one buffer in the order they speak.
      Output& joined = r.to_stream == 1 ? *out_ : errors();
      if (r.stream == 2) {
        run_.errors = &joined;
      } else {
        out_ = &joined;
      }
      return true;
    }
    const std::string name = dos_target(expand_cmd(r.target, references));
    if (r.kind == CmdRedirection::Kind::input) return open_input(name);
    Output* target = open_output(name, r.kind == CmdRedirection::Kind::append);
    if (!target) return false;
    if (r.stream == 2) {
      run_.errors = target;
    } else {
      out_ = target;
    }
    return true;
  }

  bool open_input(const std::string& name) {
    // NUL becomes present but empty bytes. Another device leaves the node with the input it was
    // given.
    if (is_device(name)) {
      if (upper_case(name.substr(0, 3)) == "NUL") in_.bytes = std::string();
      return true;
    }
    const auto host = run_.names.resolve(name);
    // A name that does not resolve, a file that is not there and a failed read all end in the same
    // message.
    const auto bytes = host && host->exists ? run_.read_file(host->path()) : std::nullopt;
    if (!bytes) {
      run_.message("The system cannot find the file specified.");
      return false;
    }
    in_.bytes = *bytes;
    // The copied input may have been read part of the way, and that position means nothing in the
    // new bytes.
    in_.at = 0;
    return true;
  }

  // CON is the screen; NUL and the other devices swallow what they are given.
  Output* open_output(const std::string& name, bool append) {
    if (is_device(name) && upper_case(name.substr(0, 3)) == "CON") return &screen_;
    // Each buffer has its own allocation, so the pointers in out_, run_.errors and files_ stay
    // good when the vector grows.
    buffers_.push_back(std::make_unique<BufferOutput>());
    BufferOutput* buffer = buffers_.back().get();
    // Not entered in files_, so finish never writes it and the text is dropped.
    if (is_device(name)) return buffer;
    const auto host = run_.names.resolve(name);
    if (name.empty() || !host || host->name.empty() || has_wildcards(host->name)) {
      run_.message("The system cannot find the path specified.");
      return nullptr;
    }
    if (append && host->exists) {
      // The old text is put in first because finish writes the file whole. It is cut at 0x1A, the
      // DOS end-of-file mark, so that added text does not land behind it. Without a mark find
      // gives npos and everything is kept.
      if (auto old = run_.read_file(host->path())) buffer->bytes_ = old->substr(0, old->find('\x1a'));
    }
    // The file itself is not touched before finish, so a command can still read the old contents
    // of the file its output goes to.
    files_.emplace_back(host->path(), buffer);
    return buffer;
  }

  Interpreter& run_;
  Output* out_;
  Input in_;
  ScreenOutput screen_;
  Output* saved_errors_;
  std::vector<std::unique_ptr<BufferOutput>> buffers_;
  std::vector<std::pair<std::string, BufferOutput*>> files_;
};

// ---- Running the tree ------------------------------------------------------------------

class TreeRunner {
 public:
  // Both are borrowed and must outlive the runner. The scope carries the outcome and the FOR
  // values from node to node.
  TreeRunner(Interpreter& run, CmdScope& scope) : run_(run), scope_(scope) {}

  // Once left_line is set, each later node returns here at once. That is how the rest of a line is
  // dropped from any depth without an exception.
  void node(const CmdNode& n, Output& out, Input& in) {
    if (run_.left_line) return;
    switch (n.kind) {
      case CmdNode::Kind::command: command(n, out, in); break;
      case CmdNode::Kind::block: block(n, out, in); break;
      case CmdNode::Kind::if_: if_node(n, out, in); break;
      case CmdNode::Kind::for_: for_node(n, out, in); break;
      case CmdNode::Kind::sequence:
        for (const CmdNode& child : n.children) node(child, out, in);
        break;
      case CmdNode::Kind::and_then:
      case CmdNode::Kind::or_else:
        node(n.children[0], out, in);
        // AND runs its second part when failed is false, OR when it is true. For `a&&b||c` the AND
        // is the OR's first part: if a fails, b is skipped, failed stays true and c runs. If a and
        // b succeed, c is skipped.
        if (scope_.failed == (n.kind == CmdNode::Kind::or_else)) node(n.children[1], out, in);
        break;
      case CmdNode::Kind::pipe: pipe(n, out, in); break;
    }
  }

 private:
  // Replaces only the `%NAME%` lookup. Where delayed expansion is on, cmd_references has already
  // stored the live lookup as r.delayed, so `!NAME!` still sees changes made within the line. The
  // lambda points at the scope and the interpreter, so the result must not outlive them.
  CmdReferences references() const {
    CmdReferences r = run_.cmd_references(scope_.depth);
    const CmdScope* scope = &scope_;
    Interpreter* run = &run_;
    r.variable = [scope, run](std::string_view name) -> std::optional<std::string> {
      if (const std::string* value = scope->read_time.find(name)) return *value;
      // A variable the batch itself set under this name is found first. This answers before
      // dynamic_variable, which would give the current level and not the one from when the line
      // was read.
      if (same_blind(name, "ERRORLEVEL")) return std::to_string(scope->read_errorlevel);
      return run->dynamic_variable(name);
    };
    r.for_values = scope_.for_values;
    return r;
  }

  std::string expanded(std::string_view written) const { return expand_cmd(written, references()); }

  // Redirections open before the command is parsed, and a failed one skips the command and counts
  // as a failure for && and ||. The refs local is pointed to by the References handed on, so it
  // has to live until the command has run.
  void command(const CmdNode& n, Output& out, Input& in) {
    const CmdReferences refs = references();
    Redirected streams(run_, out, in);
    run_.command_failed = false;
    // Kept to tell a level the command has set from one left by an earlier command.
    const int before = run_.errorlevel;
    if (!streams.open(n.redirections, refs)) {
      scope_.failed = true;
      return;
    }
    References references;
    references.cmd = &refs;
    const Command parsed = parse_command(n.text, references, Dialect::cmd);
    // A line of redirections alone, such as `>x`, has no name and runs nothing, but finish still
    // writes the empty file.
    if (!parsed.name.empty()) run_.run_command(parsed, references, streams.out(), streams.in());
    streams.finish();
    // A program fails by its exit code; a built-in by an error message or a new ERRORLEVEL.
    const bool program = !parsed.name.empty() && !find_built_in(parsed.name, Dialect::cmd);
    // With the level at 1 before and after, a built-in has not failed but a program has, as its
    // exit code counts even when it repeats the old level. A built-in that moves it from 0 to 1
    // has failed.
    scope_.failed = run_.command_failed || (run_.errorlevel != 0 && (run_.errorlevel != before || program));
  }

  // Opened once for all statements, so `(echo a & echo b) >x` gathers both in one buffer. finish
  // also runs when a statement has left the line, so what was written up to then is saved. The
  // outcome is that of the last command run.
  void block(const CmdNode& n, Output& out, Input& in) {
    Redirected streams(run_, out, in);
    if (!streams.open(n.redirections, references())) {
      scope_.failed = true;
      return;
    }
    for (const CmdNode& child : n.children) node(child, streams.out(), streams.in());
    streams.finish();
  }

  // The parts run one after another, each to its end. In `a | b | c` a reads the given input, b
  // gets a's whole output, and c writes to `out`. Error messages do not enter the pipe, and a part
  // whose output went to a file hands on an empty text. The outcome is the last part's.
  void pipe(const CmdNode& n, Output& out, Input& in) {
    std::optional<std::string> piped;
    for (size_t i = 0; i < n.children.size(); ++i) {
      Input part_in = in;
      if (i > 0) part_in = Input{std::exchange(piped, std::nullopt), 0};
      BufferOutput buffer;
      const bool last = i + 1 == n.children.size();
      node(n.children[i], last ? out : buffer, part_in);
      if (!last) piped = std::move(buffer.bytes_);
    }
  }

  // ---- IF ----

  bool exists(const std::string& name) const {
    if (name.empty()) return false;
    // A pattern holds as soon as one file matches.
    if (has_wildcards(name)) return !run_.matching_files(name).empty();
    const auto host = run_.names.resolve(name);
    return host && host->exists;
  }

  // NOT is left to if_node. DEFINED and ERRORLEVEL look at the state of this moment, not at the
  // line's snapshot, so a SET earlier in the same block counts.
  bool holds(const CmdCondition& c) const {
    const std::string left = expanded(c.left);
    switch (c.kind) {
      case CmdCondition::Kind::exist: return exists(dos_target(left));
      // Asks the stored variables alone, so a computed name such as CD or RANDOM is not defined
      // unless the batch has set it.
      case CmdCondition::Kind::defined: return run_.variables.find(left) != nullptr;
      // True from the given number upwards: a level of 3 satisfies `ERRORLEVEL 2`.
      case CmdCondition::Kind::errorlevel: return run_.errorlevel >= number_of_text(left);
      // The 2 must agree with what dynamic_variable answers for CMDEXTVERSION.
      case CmdCondition::Kind::cmdextversion: return 2 >= number_of_text(left);
      case CmdCondition::Kind::compare: break;
    }
    return if_compare(left, c.op, expanded(c.right), c.ignore_case);
  }

  void if_node(const CmdNode& n, Output& out, Input& in) {
    // Unequal flags act as an exclusive or: a true condition with NOT goes to the else part, a
    // false one with NOT to the first.
    if (holds(n.condition) != n.condition.negate) {
      node(n.children[0], out, in);
    } else if (n.children.size() > 1) {
      node(n.children[1], out, in);
    }
  }

  // ---- FOR ----

  void spend_round() {
    // Counts only when a limit is set, and shares its counter with run_called, so loops and calls
    // together draw on one allowance. With a limit of 3 the fourth step throws.
    if (run_.settings.most_steps && ++run_.loop_steps > *run_.settings.most_steps) throw BatchEnded{0};
  }

  // The body once with `values` in the variables from the loop's letter on.
  void round(const CmdNode& n, const std::vector<std::string>& values, Output& out, Input& in) {
    spend_round();
    const size_t kept = scope_.for_values.size();
    char letter = n.loop.variable;
    // Further values take the following letters: three tokens for %%a land in a, b and c.
    for (const std::string& value : values) scope_.for_values.emplace_back(letter++, value);
    node(n.children[0], out, in);
    // Cutting back to the old length drops this round's values and leaves those of the loops
    // around it.
    scope_.for_values.resize(kept);
  }

  // The items of a plain set: words (quotes grouping), a wildcard one the
  // files (or with /D the folders) it matches.
  std::vector<std::string> items(const std::string& set, bool folders, bool expand_wildcards = true) const {
    // Quotes group but stay in the item: `"a b" c` gives `"a b"` and `c`. A word without wildcards
    // is taken as it is, whether or not such a file exists.
    std::vector<std::string> result;
    size_t at = 0;
    while (at < set.size()) {
      while (at < set.size() && is_delimiter(set[at])) ++at;
      const size_t start = at;
      bool quoted = false;
      while (at < set.size() && (quoted || !is_delimiter(set[at]))) quoted = quoted != (set[at++] == '"');
      // Happens when only delimiters were left at the end of the set.
      if (at == start) continue;
      const std::string item = set.substr(start, at - start);
      if (!has_wildcards(item) || !expand_wildcards) {
        result.push_back(item);
        continue;
      }
      // The matches come back as bare names, so the folder part is put before them again:
      // `D:\DATA\*.TXT` keeps `D:\DATA\`, and `C:*.TXT` keeps `C:`.
      const size_t last = item.find_last_of("\\:");
      const std::string prefix = last == std::string::npos ? std::string() : item.substr(0, last + 1);
      for (const HostName& file : matching(item, folders)) result.push_back(prefix + file.name);
    }
    return result;
  }

  // FOR /R: in the folder and each folder under it (in name order), a
  // wildcard item's files and any other item's name, as full DOS names.
  std::vector<std::string> tree_items(const std::string& host_folder, const std::string& set, int depth) const {
    std::vector<std::string> result;
    std::string shown = run_.names.shown(host_folder);
    if (shown.back() != '\\') shown += '\\';
    // Patterns are asked for unexpanded, because they have to be matched anew in each folder.
    for (const std::string& item : items(set, false, false)) {
      if (!has_wildcards(item)) {
        // Not checked for existence. With folders A and B under C:\X, the set `.` gives C:\X\.,
        // C:\X\A\. and C:\X\B\.
        result.push_back(shown + item);
        continue;
      }
      for (const HostName& file : run_.matching_files(shown + item)) result.push_back(shown + file.name);
    }
    // The limit bounds the recursion: a folder at depth 32 still gives its own items, but nothing
    // below it is visited. A folder that cannot be listed ends the same way.
    const auto entries = depth < 32 ? run_.machine.folders.list(host_folder) : std::nullopt;
    if (!entries) return result;
    std::vector<std::string> folders;
    for (const con::FolderEntry& e : *entries) {
      if (e.is_folder && !e.name.empty() && e.name[0] != '.') folders.push_back(e.name);
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : folders) {
      // An empty host folder is the top one, and joining it with '/' would make a path that starts
      // with a slash.
      const std::string below = host_folder.empty() ? name : host_folder + "/" + name;
      for (std::string& item : tree_items(below, set, depth + 1)) result.push_back(std::move(item));
    }
    return result;
  }

  std::vector<HostName> matching(const std::string& pattern, bool folders) const {
    if (!folders) return run_.matching_files(pattern);
    std::vector<HostName> result;
    const auto host = run_.names.resolve(pattern);
    // A pattern that does not resolve, or a folder that cannot be listed, gives no items, so the
    // loop runs no round.
    const auto entries = host ? run_.machine.folders.list(host->folder) : std::nullopt;
    if (!entries) return result;
    for (const con::FolderEntry& e : *entries) {
      if (e.is_folder && !e.name.empty() && e.name[0] != '.' && matches_wildcards(host->name, e.name)) {
        result.push_back(HostName{host->folder, e.name, true});
      }
    }
    // Sorted by name, so the rounds do not depend on the order in which the host lists its
    // folders.
    std::sort(result.begin(), result.end(), [](const HostName& a, const HostName& b) { return a.name < b.name; });
    return result;
  }

  // FOR /F's text: a string, a command's output, or files' lines.
  std::optional<std::string> for_f_text(const std::string& set, const ForFOptions& options) {
    // `usebackq` changes the quotes' meaning: a string then stands in single quotes and a command
    // in backquotes, which leaves double quotes free for file names with blanks.
    const std::string_view source = trim_blanks(set);
    const char string_quote = options.usebackq ? '\'' : '"';
    const char command_quote = options.usebackq ? '`' : '\'';
    if (source.size() >= 2 && source.front() == string_quote && source.back() == string_quote) {
      return std::string(source.substr(1, source.size() - 2));
    }
    if (source.size() >= 2 && source.front() == command_quote && source.back() == command_quote) {
      return command_output(source.substr(1, source.size() - 2));
    }
    std::string text;
    for (const std::string& name : items(std::string(source), false)) {
      const auto host = run_.names.resolve(dos_target(name));
      const auto bytes = host && host->exists ? run_.read_file(host->path()) : std::nullopt;
      if (!bytes) {
        run_.message("The system cannot find the file " + unquoted(name) + ".");
        // One missing file gives up the whole loop, even if earlier files were read. This differs
        // from an empty text, which is no error.
        return std::nullopt;
      }
      text += bytes->substr(0, bytes->find('\x1a'));
      // Ends an unfinished last line, or it would run into the next file's first: files holding
      // `a` and `b` give two lines, not `ab`.
      if (!text.empty() && text.back() != '\n') text += '\n';
    }
    return text;
  }

  // A command FOR /F reads: run by this interpreter (never a shell), its
  // output kept.
  std::string command_output(std::string_view text) {
    // The command runs in the same scope, so it sees the FOR variables in force. Only its output
    // is caught, and its error messages go where they went before. Text that gives no tree yields
    // an empty result.
    BufferOutput buffer;
    const CmdParse parse = parse_cmd_text(text);
    if (parse.node) {
      Input keyboard;
      node(*parse.node, buffer, keyboard);
    }
    return buffer.bytes_;
  }

  // Each of `values` in turn as the loop's one variable, until a GOTO leaves.
  void rounds(const CmdNode& n, const std::vector<std::string>& values, Output& out, Input& in) {
    for (const std::string& value : values) {
      // node would skip the body anyway, but each skipped round would still count against the step
      // limit.
      if (run_.left_line) return;
      round(n, {value}, out, in);
    }
  }

  void for_l_node(const CmdNode& n, const std::string& set, Output& out, Input& in) {
    const ForLCount count = for_l_count(set);
    // A step of 0 leaves i where it is, so a loop that begins with it relies on leaving the line
    // or on the step limit to stop.
    for (std::int64_t i = count.start; count.reaches(i) && !run_.left_line; i += count.step) {
      round(n, {std::to_string(i)}, out, in);
    }
  }

  void for_f_node(const CmdNode& n, const std::string& set, Output& out, Input& in) {
    const auto options = parse_for_f_options(expanded(n.loop.options));
    if (!options) {
      // Shows the options as written, before any replacement.
      run_.message(std::string(n.loop.options) + " was unexpected at this time.");
      return;
    }
    const auto text = for_f_text(set, *options);
    if (!text) return;
    // The whole text is gathered before the first round, so a body that changes the file it reads
    // from does not change the lines still to come.
    for (const std::string& line : for_f_lines(*text, *options)) {
      if (run_.left_line) return;
      // A line for which no tokens come back is passed over without a round.
      if (const auto values = for_f_tokens(line, *options)) round(n, *values, out, in);
    }
  }

  void for_node(const CmdNode& n, Output& out, Input& in) {
    // Replaced once, before the first round, so the body cannot change the set it is walking
    // through.
    const std::string set = expanded(n.loop.set);
    switch (n.loop.option) {
      case 'L': return for_l_node(n, set, out, in);
      case 'F': return for_f_node(n, set, out, in);
      case 'R': {
        const std::string root = dos_target(expanded(n.loop.options));
        // Without a folder of its own, /R starts in the current one. A folder that is not found
        // runs no round and gives no message.
        const auto folder = run_.names.folder(root.empty() ? std::string(".") : root);
        if (folder) rounds(n, tree_items(*folder, set, 0), out, in);
        return;
      }
      default: rounds(n, items(set, n.loop.option == 'D'), out, in);
    }
  }

  Interpreter& run_;
  CmdScope& scope_;
};

// Lines are joined by a bare '\n' inside, but the screen needs the full line end to go back to the
// first column.
std::string shown_line(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') {
      shown += crlf;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

// ---- The references of a cmd.exe line ----------------------------------------------------------

std::optional<std::string> Interpreter::dynamic_variable(std::string_view name) const {
  // The lookups here try the stored variables first, so a batch that sets CD or DATE itself hides
  // the computed value.
  const std::string upper = upper_case(name);
  if (upper == "CD") return names.shown_current();
  if (upper == "__CD__") {
    const std::string cd = names.shown_current();
    // The root already ends in a backslash and must not get a second one.
    return cd.back() == '\\' ? cd : cd + "\\";
  }
  if (upper == "ERRORLEVEL") return std::to_string(errorlevel);
  if (upper == "CMDEXTVERSION") return std::string("2");
  if (upper == "CMDCMDLINE") return settings.runner_path;
  if (upper == "RANDOM") {
    // A new number each time, 0 to 32767, as cmd.exe gives.
    random_state = random_state * 1103515245u + 12345u;
    // Taken from bits 16 to 30, since the low bits of such a generator repeat in short cycles. The
    // mask 0x7fff is what caps the result at 32767.
    return std::to_string((random_state >> 16) & 0x7fff);
  }
  if (upper == "DATE" || upper == "TIME") {
    // The host's local time; a machine that cannot tell gives the epoch's.
    const std::tm local = machine.host.local_time(machine.host.seconds_now()).value_or(std::tm{});
    char text[32];
    if (upper == "DATE") {
      std::strftime(text, sizeof text, "%a %m/%d/%Y", &local);
    } else {
      // The hour is padded with a blank, not a zero: " 9:05:07.00". The hundredths are fixed at
      // 00.
      std::snprintf(text, sizeof text, "%2d:%02d:%02d.00", local.tm_hour, local.tm_min, local.tm_sec);
    }
    return std::string(text);
  }
  return std::nullopt;
}

// The lambdas keep the frame's index and look it up when called, so they hold no pointer into
// `frames`, which grows and shrinks as batches are called. A depth with no frame gives no
// arguments and no batch name.
CmdReferences Interpreter::cmd_references(size_t depth) {
  CmdReferences r;
  const References dos = references_for(depth < frames.size() ? &frames[depth] : nullptr);
  r.argument = dos.argument;
  r.all_arguments = [this, depth]() {
    std::string all;
    if (depth >= frames.size()) return all;
    const Frame& f = frames[depth];
    // Starts after the arguments already shifted away: a, b, c with one shifted gives "b c".
    for (size_t i = f.shifted; i < f.arguments.size(); ++i) all += (all.empty() ? "" : " ") + f.arguments[i];
    return all;
  };
  r.variable = [this](std::string_view name) -> std::optional<std::string> {
    if (const std::string* value = variables.find(name)) return *value;
    return dynamic_variable(name);
  };
  // Has to follow the assignment of r.variable, since it takes that lookup over.
  if (delayed_expansion) r.delayed = r.variable;
  r.batch = depth < frames.size() ? frames[depth].batch_name : std::string();
  r.in_batch = !r.batch.empty();
  r.facts = [this](std::string_view dos_name) {
    const std::string named(dos_name);
    PathFacts facts;
    const auto host = names.resolve(named);
    // A name that does not resolve still gets a full path, built on the current folder.
    const std::string shown_folder = host ? names.shown(host->folder) : names.shown_current();
    const std::string file = host ? upper_case(host->name) : named;
    facts.full = shown_folder + (shown_folder.back() == '\\' ? "" : "\\") + file;
    if (host && host->exists) {
      facts.exists = true;
      facts.folder = machine.folders.is_folder(host->path());
      // The size comes from reading the file, so a folder is kept out of it and has none set.
      if (const auto bytes = facts.folder ? std::nullopt : read_file(host->path())) {
        facts.size = bytes->size();
      }
    }
    return facts;
  };
  return r;
}

// ---- The loop's step in a cmd.exe batch file ---------------------------------------------------

void Interpreter::run_cmd_step(Frame& frame) {
  const size_t depth = frames.size() - 1;
  const LogicalLine line = read_logical_line(frame.file.lines, frame.next);
  // Moved on before the line runs, so that a new position set while it runs is not overwritten and
  // a call comes back to the line after it.
  frame.next = line.next;
  if (!line.parse.error.empty()) {
    message(line.parse.error);
    // Only this logical line is given up; the batch goes on with the next.
    return;
  }
  if (!line.parse.node) return;
  // The snapshot is taken here, before the first command, and serves the whole tree however many
  // lines it covers.
  CmdScope scope{variables, errorlevel, depth, {}, false};
  const bool shown = frame.shows_lines && echo && !line_start(line.text).hidden;
  left_line = false;
  if (shown) {
    CmdReferences refs = cmd_references(depth);
    // Nothing of the line has run yet, so the current variables used here are still those of the
    // snapshot.
    show_command(shown_line(expand_cmd(line_start(line.text).rest, refs)));
  }
  ScreenOutput screen(machine.screen);
  Input keyboard;
  TreeRunner(*this, scope).node(*line.parse.node, screen, keyboard);
  // Cleared so that leaving this line does not stop the one that runs next. `frame` is not used
  // after the run, which may have pushed or removed frames.
  left_line = false;
}

// The batch (or label) just pushed runs to its end before the line that
// called it goes on.
void Interpreter::run_called(size_t depth) {
  // Waits for the stack to shrink, not for one certain frame. With two frames after the push,
  // depth is 1 and the loop ends once one or none is left, even if several go at once.
  while (frames.size() > depth) {
    if (settings.most_steps && ++loop_steps > *settings.most_steps) throw BatchEnded{0};
    step_or_ask();
  }
  // Without this, a jump inside the called batch would also drop the rest of the line that called
  // it.
  left_line = false;
  // The called batch may have been in another dialect, so the caller's is put back.
  if (!frames.empty()) dialect = frames.back().dialect;
}

void Interpreter::call_label(std::string_view label, std::vector<std::string> arguments) {
  const Frame& caller = frames.back();
  const auto line = find_label(caller.file, label, true);
  if (!line) {
    message("The system cannot find the batch label specified - " + std::string(label));
    return;
  }
  // Each nested call also nests run_called on the program's own stack, so endless recursion has to
  // be stopped. The exception ends more than this call, as it passes through all of them.
  if (frames.size() >= 200) {
    message("******  B A T C H   R E C U R S I O N  exceeds STACK limits ******");
    throw BatchEnded{0};
  }
  Frame frame;
  frame.name = ":" + std::string(label);
  frame.file = caller.file;
  frame.next = *line;
  frame.arguments = std::move(arguments);
  frame.dialect = Dialect::cmd;
  // The batch's name is carried over, so in_batch stays true for lines run under the label.
  frame.batch_name = caller.batch_name;
  frame.shows_lines = caller.shows_lines;
  // The caller reference may no longer be good after this, so what is needed from it is taken
  // above.
  frames.push_back(std::move(frame));
  run_called(frames.size() - 1);
}

}  // namespace runbat
