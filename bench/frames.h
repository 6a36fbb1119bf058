#pragma once
// The frames a program presents, as a plain text file, so a second program can
// draw exactly the same screens. One header line per frame, then one line per
// drawn row of 80 cells, each cell four hex digits: character, attribute.

#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"

namespace bench {

struct Frame {
  std::string program;          // frames of one program form one terminal session
  std::string phase;            // what the frame belongs to, for the per-step figures
  int rows = con::screen_rows;  // rows the program draws on
  con::Cursor cursor;
  con::ScreenModel model;
};

inline void write_frames(std::ostream& out, const std::vector<Frame>& frames) {
  for (const Frame& f : frames) {
    out << "frame " << f.program << ' ' << f.phase << ' ' << f.rows << ' ' << f.cursor.row << ' ' << f.cursor.column
        << '\n';
    for (int r = 1; r <= f.rows; ++r) {
      char hex[5];
      for (int c = 1; c <= con::screen_columns; ++c) {
        const con::Cell cell = f.model.at(r, c);
        std::snprintf(hex, sizeof hex, "%02x%02x", cell.ch, cell.attr);
        out << hex;
      }
      out << '\n';
    }
  }
}

inline std::vector<Frame> read_frames(std::istream& in) {
  std::vector<Frame> frames;
  std::string word;
  while (in >> word && word == "frame") {
    Frame f;
    in >> f.program >> f.phase >> f.rows >> f.cursor.row >> f.cursor.column;
    for (int r = 1; r <= f.rows; ++r) {
      std::string line;
      in >> line;
      for (int c = 1; c <= con::screen_columns && line.size() >= static_cast<size_t>(c) * 4; ++c) {
        const std::string cell = line.substr(static_cast<size_t>(c - 1) * 4, 4);
        f.model.at(r, c) = con::Cell{static_cast<std::uint8_t>(std::stoi(cell.substr(0, 2), nullptr, 16)),
                                     static_cast<std::uint8_t>(std::stoi(cell.substr(2, 2), nullptr, 16))};
      }
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace bench
