#include "console/vt/key_decoder.h"

#include "console/vt/cp437.h"

namespace con {

namespace {
constexpr std::uint8_t esc = 0x1b;
constexpr std::uint8_t del = 0x7f;
constexpr std::uint8_t backspace = 8;
constexpr size_t longest_sequence = 32;  // a longer CSI is dropped as garbage

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }
bool is_line_end(std::uint8_t b) { return b == '\r' || b == '\n'; }
}  // namespace

// ---- Bytes in ----

void KeyDecoder::feed(std::string_view bytes, Nanoseconds arrival) {
  for (char c : bytes) bytes_.push_back(Byte{static_cast<std::uint8_t>(c), arrival});
}

std::optional<Nanoseconds> KeyDecoder::deadline() const {
  if (!undecided_ || bytes_.empty()) return std::nullopt;
  return bytes_.back().arrival + escape_timeout;
}

bool KeyDecoder::timed_out(size_t last_index, Nanoseconds now) const {
  return ended_ || now - bytes_[last_index].arrival >= escape_timeout;
}

Key KeyDecoder::drop(size_t count, Key key) {
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  return key;
}

// ---- Keys out ----

std::optional<Key> KeyDecoder::next(Nanoseconds now) {
  undecided_ = false;
  while (!bytes_.empty()) {
    const Byte front = bytes_.front();
    if (front.value == '\n' && continues_line_end()) {
      cr_arrival_.reset();
      bytes_.pop_front();
      continue;
    }
    cr_arrival_.reset();
    if (front.value == '\r') cr_arrival_ = front.arrival;
    auto key = source_ == Source::plain_bytes ? plain_byte() : terminal_bytes(now);
    if (!key) undecided_ = true;
    return key;
  }
  return std::nullopt;
}

// An LF that directly follows a CR: from plain bytes whenever it comes (a pipe
// may split CR LF anywhere); from a terminal only when it came with the CR.
bool KeyDecoder::continues_line_end() const {
  if (!cr_arrival_) return false;
  return source_ == Source::plain_bytes || bytes_.front().arrival - *cr_arrival_ < escape_timeout;
}

std::optional<Key> KeyDecoder::plain_byte() {
  const std::uint8_t b = bytes_.front().value;
  if (is_line_end(b)) return drop(1, Key::enter());
  if (b == backspace || b == del) return drop(1, Key::backspace());
  if (b == esc) return drop(1, Key::escape());
  return drop(1, Key::character(b));
}

std::optional<Key> KeyDecoder::terminal_bytes(Nanoseconds now) {
  const std::uint8_t b = bytes_.front().value;
  if (is_line_end(b)) return drop(1, Key::enter());
  if (b == backspace || b == del) return drop(1, Key::backspace());
  if (b == esc) return escape_sequence(now);
  if (b >= 0x80) return utf8_character(now);
  return drop(1, Key::character(b));
}

std::optional<Key> KeyDecoder::escape_sequence(Nanoseconds now) {
  const Key special = Key::character(0);
  // Nothing after the ESC yet, or what came next came too late to belong to it.
  if (bytes_.size() == 1) {
    if (timed_out(0, now)) return drop(1, Key::escape());
    return std::nullopt;
  }
  // Escape then Enter are two keys however fast they come: no sequence
  // starts with a line end.
  if (bytes_[1].arrival - bytes_[0].arrival >= escape_timeout || bytes_[1].value == esc || is_line_end(bytes_[1].value))
    return drop(1, Key::escape());

  const std::uint8_t introducer = bytes_[1].value;
  if (introducer == 'O') {  // SS3: one final byte
    if (bytes_.size() < 3) return timed_out(1, now) ? std::optional<Key>(drop(2, special)) : std::nullopt;
    return drop(3, bytes_[2].value == 'D' ? Key::left() : special);
  }
  if (introducer != '[') return drop(2, special);  // Alt with a key
  return control_sequence(now);
}

// CSI: parameter and intermediate bytes, then one final byte.
std::optional<Key> KeyDecoder::control_sequence(Nanoseconds now) {
  const Key special = Key::character(0);
  size_t i = 2;
  while (i < bytes_.size() && i < longest_sequence && bytes_[i].value >= 0x20 && bytes_[i].value <= 0x3F) ++i;
  if (i >= longest_sequence) return drop(i, special);
  if (i == bytes_.size()) return timed_out(i - 1, now) ? std::optional<Key>(drop(i, special)) : std::nullopt;
  const std::uint8_t final_byte = bytes_[i].value;
  if (final_byte < 0x40 || final_byte > 0x7E) return drop(i, special);  // broken off; keep the odd byte
  const bool plain = i == 2 || (i == 3 && bytes_[2].value == '1');
  return drop(i + 1, final_byte == 'D' && plain ? Key::left() : special);
}

std::optional<Key> KeyDecoder::utf8_character(Nanoseconds now) {
  const Key unknown = Key::character(0);
  const std::uint8_t lead = bytes_[0].value;
  size_t length;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return drop(1, unknown);
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes_.size()) return timed_out(i - 1, now) ? std::optional<Key>(drop(i, unknown)) : std::nullopt;
    if (!is_continuation(bytes_[i].value)) return drop(i, unknown);
    cp = (cp << 6) | (bytes_[i].value & 0x3F);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  const bool invalid = overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
  return drop(length, invalid ? unknown : Key::character(cp437::from_code_point(cp)));
}

}  // namespace con
