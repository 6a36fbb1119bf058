#pragma once
// The console's open files (private to the Console): a file number's mode,
// its handle, and for input the 128-byte read buffer with its read position.
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "console/console.h"

struct con::Console::OpenFile {
  bool for_output = false;
  std::unique_ptr<InputFile> input;
  std::unique_ptr<OutputFile> output;
  std::array<char, 128> buffer{};
  size_t buffered = 0;  // bytes in the buffer
  size_t position = 0;  // next byte to read from it

  // The next byte of an input file without taking it; nullopt at the end.
  std::optional<std::uint8_t> peek() {
    if (position == buffered) {
      buffered = input->read(buffer.data(), buffer.size());
      position = 0;
      if (buffered == 0) return std::nullopt;
    }
    return static_cast<std::uint8_t>(buffer[position]);
  }
  void take() { ++position; }
};

struct con::Console::FileTable {
  std::map<int, OpenFile> open;
};
