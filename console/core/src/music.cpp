// The Console's music: queuing notes on the play clock and the waits of
// foreground music and of the end. Times are play ticks counted from the play
// clock's origin on the monotonic clock; the tone output gets each part with
// its start instant.
#include <algorithm>
#include <functional>

#include "console/console.h"
#include "music_queue.h"

namespace con {
namespace {

constexpr size_t queue_capacity = 32;
// The play clock goes on this long after the queue has run empty.
constexpr std::int64_t run_on_ticks = 64;
// Foreground music returns when the last tone has at most this much left.
constexpr std::int64_t foreground_slack_ticks = 10;
// How long past the music's own end a slow or stalled device may hold a wait.
constexpr Nanoseconds max_device_lag = std::chrono::milliseconds(250);

// Play ticks from the queue's origin.
constexpr Nanoseconds play_tick_start(std::int64_t index) { return period_start<PlayTicks>(index); }
constexpr std::int64_t play_tick_index(Nanoseconds since_origin) { return period_index<PlayTicks>(since_origin); }

// Waits until the device has really sounded everything up to `deadline`, but
// never much longer than the music itself lasts. `present` runs once before
// the first sleep, so the screen is shown while the program waits.
void wait_until_heard(TickClock& clock, ToneOutput& tones, Nanoseconds deadline, const std::function<void()>& present) {
  const Nanoseconds give_up = deadline + max_device_lag;
  bool presented = false;
  for (;;) {
    const Nanoseconds now = clock.now();
    const Nanoseconds heard = std::min(tones.played_until(now), now);
    if (heard >= deadline || now >= give_up) return;
    if (!presented) {
      present();
      presented = true;
    }
    // Whatever is still unheard takes at least that long; then look again.
    const Nanoseconds next = now + std::max(deadline - heard, Nanoseconds(std::chrono::milliseconds(1)));
    clock.sleep_until(std::min(next, give_up));
  }
}

}  // namespace

// ---- Playing a string ---------------------------------------------------------

void Console::play_music(std::string_view music, Place place) {
  const MusicParse parsed = parse_music(music, music_);
  music_ = parsed.state;
  for (const Note& note : parsed.notes) queue_note(note);
  const MusicQueue& q = *queue_;

  if (parsed.error != 0) {
    // The notes before the fault still sound before the report.
    wait_for_music_to_end();
    throw FatalError{parsed.error, place};
  }
  if (!music_.background && q.running) {
    // Not before the last note has left the queue and begun to sound, however
    // short it is; `waiting` still holds its start unless it has begun already.
    std::int64_t until = q.tone_end - foreground_slack_ticks;
    if (!q.waiting.empty()) until = std::max(until, q.waiting.back());
    wait_until_heard(platform_.clock(), platform_.tones(), q.origin + play_tick_start(until), [this] { present(); });
  }
}

// Queues one note on the play clock, waiting for room while 32 notes are
// waiting to sound.
void Console::queue_note(const Note& note) {
  MusicQueue& q = *queue_;
  TickClock& clock = platform_.clock();
  for (;;) {
    const Nanoseconds now = clock.now();
    while (!q.waiting.empty() && q.origin + play_tick_start(q.waiting.front()) <= now) q.waiting.pop_front();
    if (q.waiting.size() < queue_capacity) break;
    present();
    clock.sleep_until(q.origin + play_tick_start(q.waiting.front()));
  }

  const Nanoseconds now = clock.now();
  std::int64_t start = q.end;
  if (!q.running || now >= q.origin + play_tick_start(q.end + run_on_ticks)) {
    // A stopped play clock starts at the next system clock tick.
    q.running = true;
    q.origin = tick_start(tick_index(now) + 1);
    start = 0;
  } else if (now > q.origin + play_tick_start(q.end)) {
    // The queue ran empty but the clock still runs: the note starts at its next tick.
    start = play_tick_index(now - q.origin) + 1;
  }

  const Nanoseconds at = q.origin + play_tick_start(start);
  platform_.tones().play(Tone{note.divisor, note.tone}, at);
  if (note.gap.count() > 0) {
    platform_.tones().play(Tone{0, note.gap}, q.origin + play_tick_start(start + note.tone.count()));
  }
  q.waiting.push_back(start);
  q.tone_end = start + note.tone.count();
  q.end = q.tone_end + note.gap.count();
}

// The PC's beep for BEL: 896 Hz for 31/64 of a second, and DOS's output
// waits for it, as the BIOS did.
void Console::beep() {
  constexpr std::uint32_t beep_divisor = 1331;
  constexpr PlayTicks beep_length = std::chrono::duration_cast<PlayTicks>(std::chrono::milliseconds(484));
  queue_note(Note{beep_divisor, beep_length, PlayTicks(0)});
  const MusicQueue& q = *queue_;
  wait_until_heard(platform_.clock(), platform_.tones(), q.origin + play_tick_start(q.tone_end), [this] { present(); });
}

// ---- Waits ------------------------------------------------------------------------

void Console::wait_for_music_to_end() {
  const MusicQueue& q = *queue_;
  if (q.running) {
    wait_until_heard(platform_.clock(), platform_.tones(), q.origin + play_tick_start(q.tone_end),
                     [this] { present(); });
  }
}

void Console::stop_music() {
  platform_.tones().silence();
  MusicQueue& q = *queue_;
  q.running = false;
  q.end = 0;
  q.tone_end = 0;
  q.waiting.clear();
}

}  // namespace con
