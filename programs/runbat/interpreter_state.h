#pragma once
// The interpreter's one state record and the steps its built-in commands
// share: the loop over lines (interpreter.cpp), one line's pipeline
// (pipeline.cpp), keys (key_commands.cpp) and files (file_commands.cpp).
// Private to the runner; the handlers in the *_commands.cpp files take it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runbat/batch_file.h"
#include "runbat/built_ins.h"
#include "runbat/cmd_expand.h"
#include "runbat/cmd_parse.h"
#include "runbat/code_page.h"
#include "runbat/command_line.h"
#include "runbat/dos_names.h"
#include "runbat/dos_text.h"
#include "runbat/interpreter.h"

namespace runbat {

// ---- Messages, as DOS 6 worded them ---------------------------------------------

constexpr std::string_view crlf = "\r\n";
constexpr std::string_view bad_command = "Bad command or file name";
constexpr std::string_view file_not_found = "File not found";
constexpr std::string_view syntax_error = "Syntax error";
constexpr std::string_view required_parameter = "Required parameter missing";
constexpr std::string_view file_creation_error = "File creation error";
constexpr std::string_view invalid_directory = "Invalid directory";
constexpr std::string_view cannot_make_folder = "Unable to create directory";
constexpr std::string_view cannot_remove_folder = "Invalid path, not directory,\r\nor directory not empty";
constexpr std::string_view duplicate_or_missing = "Duplicate file name or file not found";
constexpr std::string_view copied_onto_itself = "File cannot be copied onto itself";
constexpr std::string_view destination_lost = "Content of destination lost before copy";
constexpr std::string_view access_denied = "Access denied";
constexpr std::string_view invalid_drive = "Invalid drive specification";
constexpr std::string_view all_files_question = "All files in directory will be deleted!\r\nAre you sure (Y/N)?";
constexpr std::string_view label_not_found = "Label not found";
constexpr std::string_view terminate_question = "Terminate batch job (Y/N)?";
constexpr std::string_view press_any_key = "Press any key to continue . . .";

// ---- Ways out of a line ----------------------------------------------------------------

struct BatchEnded {
  int status = 0;
};
struct CommandAbandoned {};  // Ctrl-C answered N: on with the next line

// ---- Variables ---------------------------------------------------------------------

class Variables {
 public:
  explicit Variables(std::vector<std::pair<std::string, std::string>> start) : entries_(std::move(start)) {
    for (const auto& entry : entries_) host_.push_back(entry.first);
  }

  // The exact upper-case name first, then any spelling (the machine's own
  // environment may hold lower-case names).
  const std::string* find(std::string_view name) const;
  void set(std::string_view name, std::string value);
  void remove(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  // Whether `name` still holds the value the machine's environment gave it:
  // readable as %NAME% and handed to the episodes, but not the batch's own
  // to list.
  bool from_host(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  std::vector<std::string> host_;  // the names, as the environment spelled them
};

// ---- Where one command's output goes and its input comes from --------------------------

class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view bytes) = 0;
  void line(std::string_view text) {
    write(text);
    write(crlf);
  }
};

class ScreenOutput final : public Output {
 public:
  explicit ScreenOutput(DosScreen& screen) : screen_(screen) {}
  void write(std::string_view bytes) override { screen_.write(bytes); }

 private:
  DosScreen& screen_;
};

class BufferOutput final : public Output {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes; }
  std::string bytes_;
};

struct Input {
  std::optional<std::string> bytes;  // piped or redirected; the keyboard otherwise
  size_t at = 0;
};

// NUL, CON, PRN, AUX and the ports: devices, never files.
bool is_device(std::string_view name);

// ---- The interpreter's state ---------------------------------------------------------------

struct PendingFor {
  char name = 0;
  std::vector<std::string> items;
  size_t next = 0;
  std::string body;                                // as written
  std::shared_ptr<const LineStructure> structure;  // the body's, found at its first item
};

// A batch file's line as it was parsed when it first ran, kept for its next
// runs; the text it came from tells when the line is no longer the same.
struct KeptLine {
  std::string text;
  bool label = false;
  bool hidden = false;  // '@'
  LineStructure structure;
};

struct Frame {
  std::string name;  // %0
  BatchFile file;
  size_t next = 0;
  std::vector<std::string> arguments;  // %1 on, before SHIFT
  size_t shifted = 0;
  bool shows_lines = true;  // a /C command line is not shown
  std::optional<PendingFor> pending_for;
  Dialect dialect = Dialect::dos6;
  // CALL's caller's ECHO state, which DOS gives back when the called batch ends.
  std::optional<bool> caller_echo;
  // The batch file itself, for %~dp0 (a CALL :label's %0 is the label).
  std::string batch_name;
  bool utf8 = false;  // its text is UTF-8 beyond ASCII
  // SETLOCAL's saved states, the first outermost; ENDLOCAL (or the batch's
  // end) gives them back.
  struct Local {
    Variables variables;
    bool delayed = false;
  };
  std::vector<Local> locals;
  // Each line's structure, by its place in `file`: found when the line first
  // runs, and gone with the file when another is read in its place.
  std::vector<std::shared_ptr<const KeptLine>> kept;
};

// What a built-in's handler is given: its command, parsed, the references
// (for what IF, FOR and CALL replace in the parts they find), and where it
// reads and writes.
struct CommandCall {
  const Command& command;
  const References& references;
  Output& out;
  Input& in;
};

class Interpreter {
 public:
  Interpreter(Machine& on, const Settings& given);

  RunEnd run_batch(const std::string& dos_name, const std::vector<std::string>& arguments);
  RunEnd run_command_line(const std::string& line);

  // ---- The loop over lines (interpreter.cpp) ----
  RunEnd run_frames();
  void run_next_step();
  void step_or_ask();
  void end_frame();
  void show_command(std::string_view expanded);
  References references_for(const Frame* frame) const;
  std::string prompt_text();

  // ---- One line's pipeline and one command (pipeline.cpp) ----
  void run_line(const LineStructure& structure, const References& references, bool shown);
  void run_pipeline(const Line& line, const References& references);
  void run_command(const Command& command, const References& references, Output& out, Input& in);

  // ---- Programs and other batch files (interpreter.cpp) ----
  std::vector<std::string> command_folders(const std::string& word) const;
  std::optional<HostName> find_command_file(const std::string& word);
  bool command_exists(const std::string& word);
  void run_program(const std::string& word, std::vector<std::string> arguments, bool called);
  std::optional<std::pair<HostName, std::string>> batch_named(const std::string& word);
  std::optional<std::pair<HostName, std::string>> batch_opened_directly(const std::string& word);
  void run_episode(const std::string& episode, const std::vector<std::string>& arguments);

  // ---- Keys (key_commands.cpp) ----
  KeyRead read_key(Input& in, std::optional<con::Nanoseconds> deadline = std::nullopt);
  void ask_terminate();
  std::string read_answer_line(Input& in);

  // ---- Files (file_commands.cpp) ----
  std::optional<std::string> read_file(const std::string& path);
  bool write_file(const std::string& path, std::string_view bytes);
  bool append_file(const std::string& path, std::string_view bytes);
  std::vector<HostName> matching_files(std::string_view dos_pattern);

  // ---- cmd.exe's lines (cmd_runner.cpp) ----
  void run_cmd_step(Frame& frame);
  void run_called(size_t depth);
  void call_label(std::string_view label, std::vector<std::string> arguments);
  CmdReferences cmd_references(size_t depth);
  std::optional<std::string> dynamic_variable(std::string_view name) const;

  // An error message: on the screen, or where `2>` sends it; a command that
  // writes one has failed, for '&&' and '||'.
  void message(std::string_view text) {
    command_failed = true;
    const std::string line = std::string(text) + std::string(crlf);
    if (errors) {
      errors->write(line);
    } else {
      machine.screen.write(line);
    }
  }

  CodePageScreen screen_filter;  // in front of the machine's screen: UTF-8 text as code page 437
  Machine machine;
  const Settings& settings;
  Variables variables;
  DosNames names;
  Dialect dialect = Dialect::dos6;
  int errorlevel = 0;
  bool echo = true;
  std::vector<Frame> frames;  // the CALL stack, innermost last

  // cmd.exe's state beside DOS's.
  bool delayed_expansion = false;
  bool left_line = false;                   // GOTO, EXIT /B or a chained batch: the rest of the line does not run
  bool command_failed = false;              // since the last command began
  Output* errors = nullptr;                 // where messages go while `2>` sends them elsewhere
  int code_page = 0;                        // CHCP's; 0 until a batch sets one
  mutable std::uint32_t random_state = 1;   // %RANDOM%'s generator, moved by each reading
  std::vector<std::string> pushed_folders;  // PUSHD's, the last on top
  std::uint64_t loop_steps = 0;             // FOR /L's and /F's rounds, against Settings::most_steps
  const std::vector<std::pair<char, std::string>>* for_values = nullptr;  // the running line's FOR variables
  const Variables* read_time = nullptr;  // the variables when the running line was read
};

}  // namespace runbat
