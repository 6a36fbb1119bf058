// Console operations (writes, colours, cursor moves, scrolls, typed lines
// with editing, waits, commands, resizes, giving the terminal back and taking
// it again) through the real renderer into a terminal emulator: after every
// frame the emulator shows every cell, colour and blink state of the model,
// and the cursor where the console has it. The first bytes choose the display
// and the terminal's style. Every frame also goes through a terminal of the
// VT100 family's rules and one of libvterm's, which must show the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/testing/test_platform.h"
#include "console/vt/renderer.h"
#include "rule_terminal.h"
#include "vterm_view.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int below(int n) { return byte() % n; }

 private:
  const std::uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The real renderer's bytes go into the emulator; each frame is checked.
class EmulatedTerminal final : public con::Terminal {
 public:
  EmulatedTerminal(con::DisplayMode mode, con::RenderStyle style, bool pc_defaults)
      : mode_(mode),
        line_(mode.kind == con::DisplayMode::Kind::inline_lines),
        style_(style),
        renderer_(mode, style),
        view_(line_ ? mode.bottom_row() : con::screen_rows, con::screen_columns, style, line_),
        rules_(line_ ? mode.bottom_row() : con::screen_rows, con::screen_columns, style.bce, line_, con::screen_rows,
               con::screen_columns) {
    renderer_.set_terminal_size(rows_, columns_);
    renderer_.set_pc_defaults_as_terminal_defaults(pc_defaults);
    view_.pc_defaults_as_terminal = pc_defaults;
  }

  void present(const con::ScreenModel& model, con::Cursor cursor) override {
    shown_ = model;
    cursor_ = cursor;
    renderer_.set_blink_phase(blink_visible);
    std::string out;
    renderer_.render(model, cursor, out);
    feed(out);
    check(blink_visible);
  }
  std::optional<con::Key> read_key() override {
    if (keys.empty()) return std::nullopt;
    const con::Key key = keys.front();
    keys.pop_front();
    return key;
  }
  void suspend_for_command() override {
    give_back();
    // The command leaves its colours, and on a full screen its cursor; a
    // line-oriented display takes the cursor as where it left it.
    feed(line_ ? "\x1b[35;44m" : "\x1b[35;44m\x1b[3;7H");
  }
  void resume_after_command() override { renderer_.forget_terminal_state(); }

  // Ctrl-Z and a resume: given back, taken again and repainted.
  void stop_and_resume() {
    give_back();
    renderer_.forget_terminal_state();
    renderer_.request_repaint();
    if (shown_) present(*shown_, cursor_);
  }

  void resize(int rows, int columns) {
    if (line_) return;  // a line-oriented display never repaints
    rows_ = rows;
    columns_ = columns;
    view_.resize(rows, columns);
    rules_.resize(rows, columns);
    renderer_.set_terminal_size(rows, columns);
    if (shown_) present(*shown_, cursor_);
  }

  std::deque<con::Key> keys;
  bool blink_visible = true;

 private:
  void give_back() {
    std::string out;
    renderer_.release(cursor_, out);
    feed(out);
    check(true);  // blinking cells are left lit
  }

  void feed(const std::string& bytes) {
    view_.feed(bytes);
    rules_.feed(bytes);
  }

  bool fits() const { return line_ || (rows_ >= mode_.rows_needed && columns_ >= con::screen_columns); }

  void check(bool blink_lit) {
    const std::string rule = rules_.difference();
    if (!rule.empty()) {
      std::fprintf(stderr, "the VT100 family's rules show the frame otherwise: %s\n", rule.c_str());
      std::abort();
    }
    if (!shown_ || !fits()) return;
    // A whole screen in a window of fewer rows shows its lowest rows in use.
    const int out_of_view = renderer_.rows_out_of_view();
    const int rows = line_ ? mode_.bottom_row() : std::min(con::screen_rows - out_of_view, rows_);
    const std::string wrong = view_.difference(*shown_, rows, cursor_, blink_lit, out_of_view);
    if (wrong.empty()) return;
    std::fprintf(stderr, "the terminal does not show the model: %s\n", wrong.c_str());
    std::abort();
  }

  con::DisplayMode mode_;
  bool line_;
  con::RenderStyle style_;
  con::Renderer renderer_;
  con::vt::VtermView view_;
  con::vt::RuleCheck rules_;
  int rows_ = con::screen_rows;
  int columns_ = con::screen_columns;
  std::optional<con::ScreenModel> shown_;
  con::Cursor cursor_;
};

// The test platform for everything but the terminal.
class FuzzPlatform final : public con::Platform {
 public:
  explicit FuzzPlatform(EmulatedTerminal& terminal) : terminal_(terminal) {}
  con::Terminal& terminal() override { return terminal_; }
  con::TickClock& clock() override { return shared().clock(); }
  con::CommandInterpreter& interpreter() override { return shared().interpreter(); }
  con::ToneOutput& tones() override { return shared().tones(); }
  con::FileSystem& files() override { return shared().files(); }
  std::string command_line_tail() override { return ""; }

  // One for every input; what it records is dropped after each.
  static con::testing::TestPlatform& shared() {
    static con::testing::TestPlatform platform;
    return platform;
  }

 private:
  EmulatedTerminal& terminal_;
};

con::RenderStyle style_from(Input& in) {
  const std::uint8_t bits = in.byte();
  con::RenderStyle style;
  style.utf8 = (bits & 1) != 0;
  style.repeat = (bits & 2) != 0;
  style.bce = (bits & 4) != 0;
  style.colours = static_cast<con::ColourDepth>((bits >> 3) % 3);
  style.blink = static_cast<con::BlinkStyle>((bits >> 5) % 3);
  return style;
}

void type_line(Input& in, EmulatedTerminal& terminal) {
  const int keys = in.below(24);
  for (int i = 0; i < keys; ++i) {
    switch (in.below(6)) {
      case 0: terminal.keys.push_back(con::Key::backspace()); break;
      case 1: terminal.keys.push_back(con::Key::left()); break;
      default: terminal.keys.push_back(con::Key::character(in.byte())); break;
    }
  }
  terminal.keys.push_back(con::Key::enter());
}

void run_operations(Input& in, con::Console& console, EmulatedTerminal& terminal) {
  while (!in.empty()) {
    switch (in.below(12)) {
      case 0:
      case 1: {
        std::string text;
        for (int n = in.below(40); n > 0; --n) text += static_cast<char>(in.byte());
        console.print_text(text);
        break;
      }
      case 2: console.set_colour(in.below(32), in.below(16)); break;
      case 3: console.move_cursor(1 + in.below(con::screen_rows), 1 + in.below(con::screen_columns)); break;
      case 4:
        for (int n = 1 + in.below(4); n > 0; --n) console.end_line();
        break;
      case 5: console.clear_screen(); break;
      case 6:
        type_line(in, terminal);
        console.read_line();
        break;
      case 7: console.print_number(static_cast<double>(static_cast<std::int8_t>(in.byte())) / 4); break;
      case 8: console.wait_seconds(0.05f); break;
      case 9:
        terminal.blink_visible = !terminal.blink_visible;
        console.wait_seconds(0.05f);
        break;
      case 10: console.run_shell_command("true"); break;
      case 11:
        if (in.below(2) == 0) {
          terminal.stop_and_resume();
        } else {
          terminal.resize(20 + in.below(12), 60 + in.below(40));
        }
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  Input in(data, size);
  // The episodes' displays and the batch runner's, whose whole screen scrolls.
  const con::DisplayMode displays[] = {
      con::DisplayMode::inline_lines(),
      con::DisplayMode::full_screen(24),
      con::DisplayMode::full_screen(25),
      con::DisplayMode::full_screen(24, con::ScrollRule::whole_screen),
      con::DisplayMode::inline_lines(con::ScrollRule::whole_screen),
  };
  const con::DisplayMode mode = displays[in.below(5)];
  const con::RenderStyle style = style_from(in);
  EmulatedTerminal terminal(mode, style, in.below(4) != 0);
  FuzzPlatform platform(terminal);
  con::Console console(platform, mode);
  con::run_episode(console, [&](con::Console& c) {
    run_operations(in, c, terminal);
    c.end_program();
  });
  FuzzPlatform::shared().commands().commands.clear();
  FuzzPlatform::shared().virtual_clock().sleeps.clear();
  FuzzPlatform::shared().tone_log().played.clear();
  return 0;
}
