#pragma once

#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/screen.hpp"

namespace tavrin::testing {

inline void AppendUtf8(std::string& out, char32_t code_point) {
  const auto cp = static_cast<std::uint32_t>(code_point);
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One row as UTF-8 with trailing blanks dropped, so snapshots read naturally.
inline std::string RowUtf8(const console::Screen& screen, int row) {
  std::string line;
  for (int col = 1; col <= console::Screen::kCols; ++col) {
    const unsigned char code = screen.Cell(row, col);
    if (code >= 32 && code < 127) {
      line += static_cast<char>(code);
    } else {
      AppendUtf8(line, console::Cp437ToUnicode(code));
    }
  }
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

inline std::vector<std::string> ScreenUtf8(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console::Screen::kRows; ++row) rows.push_back(RowUtf8(screen, row));
  return rows;
}

}  // namespace tavrin::testing
