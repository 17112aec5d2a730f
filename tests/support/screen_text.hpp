/*
 * Turns the cells of a screen into strings that tests can compare, either as raw codes, one byte
 * per column, or as readable UTF-8.
 */
#pragma once

#include <string>
#include <vector>

#include "console/render/screen.hpp"
#include "console/text/cp437.hpp"
#include "console/text/text.hpp"
#include "console/text/utf8_encoding.hpp"

namespace tavrin::testing {

// One row's 80 codes as a text.
inline console::Text RowText(const console::Screen& screen, int row) {
  console::Text text;
  for (int col = 1; col <= console::Screen::kCols; ++col) {
    text += static_cast<char>(screen.Cell(row, col));
  }
  return text;
}

// One row as UTF-8 with trailing blanks dropped, so snapshots read naturally.
inline std::string RowUtf8(const console::Screen& screen, int row) {
  std::string line;
  for (int col = 1; col <= console::Screen::kCols; ++col) {
    const unsigned char code = screen.Cell(row, col);
    // Codes 32 to 126 are the same single byte in UTF-8; the rest, 127 included, may take several,
    // so byte offsets in the line need not match columns.
    if (code >= 32 && code < 127) {
      line += static_cast<char>(code);
    } else {
      console::AppendUtf8(console::Cp437ToUnicode(code), line);
    }
  }
  // In a blank row nothing is found, and npos + 1 wraps to 0, which gives an empty string.
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Blank rows stay in as empty strings, so screen row n is at index n - 1.
inline std::vector<std::string> ScreenUtf8(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console::Screen::kRows; ++row) rows.push_back(RowUtf8(screen, row));
  return rows;
}

}  // namespace tavrin::testing
