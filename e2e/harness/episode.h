#pragma once
// What the terminal tests share: an episode run in a fresh folder, and the
// marks of a terminal that is owned or given back.

#include <termios.h>

#include <cctype>
#include <string>
#include <string_view>

#include "e2e/harness/pty_session.h"

namespace e2e {

// The repair's menu, on screen whenever it reads a choice.
inline constexpr std::string_view menu_line = "4) POWER UP COMMUNICATOR.";

// The bytes an ending signal's handler writes last on a full screen.
inline constexpr std::string_view emergency_reset =
    "\x18\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m\x1b[?7h\x1b[?25h";

inline bool raw(const termios& t) { return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO); }

inline bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Bytes that only move the cursor: CR, LF, BS and CSI moves (CUP, CHA, CUU,
// CUD, CUF, CUB), as the release's shortest way to the program's cursor.
inline bool only_cursor_moves(std::string_view tail) {
  size_t i = 0;
  while (i < tail.size()) {
    const char c = tail[i];
    if (c == '\r' || c == '\n' || c == '\b') {
      ++i;
      continue;
    }
    if (tail.compare(i, 2, "\x1b[") != 0) return false;
    i += 2;
    while (i < tail.size() && (std::isdigit(static_cast<unsigned char>(tail[i])) || tail[i] == ';')) ++i;
    if (i == tail.size() || std::string_view("ABCDGH").find(tail[i]) == std::string_view::npos) return false;
    ++i;
  }
  return true;
}

// The terminal given back last: the precomputed reset of an ending signal's
// handler, or (a signal that came while a frame was being written lets it
// finish, and the end is then orderly) the full screen's release with the
// cursor placed after it.
inline bool given_back_last(const std::string& out) {
  if (ends_with(out, emergency_reset)) return true;
  constexpr std::string_view release = "\x1b[r\x1b[0m\x1b[?7h\x1b[?25h";
  const size_t at = out.rfind(release);
  if (at == std::string::npos) return false;
  return only_cursor_moves(std::string_view(out).substr(at + release.size()));
}

// Any episode, with the options a test sets on top of a fresh folder.
struct Episode {
  explicit Episode(const std::string& name, SessionOptions options = {}) : session(start(name, std::move(options))) {}
  PtySession start(const std::string& name, SessionOptions options) {
    options.folder = folder.path();
    return PtySession(episode_binary(name), std::move(options));
  }
  ScratchFolder folder;
  PtySession session;
};

}  // namespace e2e
