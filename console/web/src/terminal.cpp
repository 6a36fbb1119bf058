// The page's keys, time and terminal: the renderer's bytes go to the browser
// terminal in one write a frame; every wait is a short sleep in the browser's
// event loop, during which the page's keys come in.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "bridge.h"
#include "parts.h"

namespace con::web {

namespace {

// The longest real time one wait lasts: a key ends it at once, so this only
// bounds how long the page's clock goes unread while nothing happens.
constexpr double longest_wait_milliseconds = 1000.0;
// Drawn blinking: a quarter second on, a quarter second off, on first.
constexpr Nanoseconds blink_half_period = std::chrono::milliseconds(250);
// How long the page may take to draw what was written before the cursor is read.
constexpr int cursor_wait_slices = 50;

bool blink_visible_at(Nanoseconds now) { return (now / blink_half_period) % 2 == 0; }

}  // namespace

// ---- Keys ----

void KeyInput::feed(std::string_view bytes, Nanoseconds arrival) {
  std::string kept;
  for (char c : bytes) {
    if (c == '\x03') interrupted_ = true;
    else kept += c;
  }
  if (!kept.empty()) decoder_.feed(kept, arrival);
}

bool KeyInput::take_interrupt() {
  const bool interrupted = interrupted_;
  interrupted_ = false;
  return interrupted;
}

// ---- Time ----

PageTime::PageTime(const PageOptions& options)
    : speed_(options.clock_speed > 0 ? options.clock_speed : 1.0),
      fixed_time_of_day_(options.time_of_day),
      origin_milliseconds_(emscripten_get_now()) {}

Ticks PageTime::time_of_day() const {
  if (fixed_time_of_day_) return Ticks(*fixed_time_of_day_ * 1193180 / 65536);
  return Ticks(static_cast<std::int64_t>(web_local_seconds() * 1193180.0 / 65536.0));
}

Nanoseconds PageTime::now() const {
  const double elapsed = (emscripten_get_now() - origin_milliseconds_) * speed_;
  return Nanoseconds(static_cast<std::int64_t>(elapsed * 1e6));
}

void PageTime::pause_towards(Nanoseconds deadline) const {
  const double left = static_cast<double>((deadline - now()).count()) / 1e6 / speed_;
  web_wait(static_cast<unsigned>(std::clamp(std::ceil(left), 1.0, longest_wait_milliseconds)));
}

// ---- Terminal: output ----

WebTerminal::WebTerminal(KeyInput& keys, const PageTime& time, DisplayMode mode, RenderStyle style,
                         bool ctrl_c_recorded)
    : keys_(keys), time_(time), renderer_(mode, style), ctrl_c_recorded_(ctrl_c_recorded) {
  renderer_.set_terminal_size(screen_rows, screen_columns);
}

void WebTerminal::present(const ScreenModel& model, Cursor cursor) {
  shown_ = model;
  shown_cursor_ = cursor;
  given_back_ = false;
  out_.clear();
  renderer_.set_blink_phase(blink_visible_at(time_.now()));
  renderer_.render(model, cursor, out_);
  if (!out_.empty()) web_write(out_.data(), out_.size());
}

void WebTerminal::give_back() {
  if (given_back_) return;
  given_back_ = true;
  out_.clear();
  renderer_.release(shown_cursor_, out_);
  if (!out_.empty()) web_write(out_.data(), out_.size());
}

void WebTerminal::refresh_blink() {
  if (!shown_ || given_back_ || !renderer_.draws_blinking()) return;
  if (renderer_.blink_phase() != blink_visible_at(time_.now())) present(*shown_, shown_cursor_);
}

// ---- Terminal: keys and waiting ----

void WebTerminal::end_if_interrupted() {
  if (!ctrl_c_recorded_ && keys_.interrupt_pending()) throw ProgramInterrupted{};
}

void WebTerminal::wait_towards(Nanoseconds deadline) {
  end_if_interrupted();
  refresh_blink();
  if (renderer_.draws_blinking() && !given_back_) {
    deadline = std::min(deadline, (time_.now() / blink_half_period + 1) * blink_half_period);
  }
  time_.pause_towards(deadline);
  end_if_interrupted();
}

std::optional<Key> WebTerminal::read_key() {
  bool timed_out = false;
  return next_key(std::nullopt, timed_out);
}

std::optional<Key> WebTerminal::read_key_until(Nanoseconds deadline, bool& timed_out) {
  return next_key(deadline, timed_out);
}

// The page's input never ends: a key is waited for as long as it takes.
std::optional<Key> WebTerminal::next_key(std::optional<Nanoseconds> until, bool& timed_out) {
  timed_out = false;
  for (;;) {
    if (ctrl_c_recorded_ && keys_.take_interrupt()) return Key::interrupt();
    end_if_interrupted();
    if (auto key = keys_.next(time_.now())) return key;
    const Nanoseconds now = time_.now();
    if (until && now >= *until) {
      timed_out = true;
      return std::nullopt;
    }
    // Nothing to do until a key comes (which ends the wait), the deadline,
    // an escape sequence's time-out or the next blink.
    Nanoseconds wake = now + std::chrono::seconds(1);
    if (until) wake = std::min(wake, *until);
    if (const auto pending = keys_.deadline()) wake = std::min(wake, *pending);
    wait_towards(wake);
  }
}

bool WebTerminal::take_interrupt() { return ctrl_c_recorded_ && keys_.take_interrupt(); }

// ---- Terminal: programs and the batch runner's calls ----

void WebTerminal::suspend_for_command() { give_back(); }

void WebTerminal::resume_after_command() {
  resume_after_program();
  if (shown_) present(*shown_, shown_cursor_);
}

// A program drew in between: what the terminal's colours and cursor are is
// no longer known to this renderer.
void WebTerminal::resume_after_program() {
  given_back_ = false;
  renderer_.forget_terminal_state();
}

void WebTerminal::switch_display(DisplayMode mode, int column) {
  renderer_.switch_display(mode, shown_ ? shown_->scroll_count() : 0, column);
}

void WebTerminal::set_pc_defaults_as_terminal_defaults(bool on) { renderer_.set_pc_defaults_as_terminal_defaults(on); }

void WebTerminal::adopt_program_screen(const ScreenModel& model, Cursor cursor) {
  shown_ = model;
  shown_cursor_ = cursor;
  renderer_.adopt_program_screen(model, cursor);
}

// The browser terminal draws what it is written a little later: its cursor
// is read once it has drawn everything.
std::optional<Cursor> WebTerminal::query_cursor_position() {
  for (int i = 0; i < cursor_wait_slices && web_output_settled() == 0; ++i) emscripten_sleep(10);
  if (web_output_settled() == 0) return std::nullopt;
  const int at = web_cursor();
  if (at <= 0) return std::nullopt;
  return Cursor{at / 256, at % 256};
}

// ---- Clock ----

Ticks WebClock::ticks_since_midnight() { return time_.time_of_day(); }

void WebClock::sleep_until(Nanoseconds deadline) {
  while (time_.now() < deadline) terminal_.wait_towards(deadline);
}

}  // namespace con::web
