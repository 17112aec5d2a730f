#pragma once

#include "console/render/screen.hpp"

namespace tavrin::console {

// What the renderer needs to know of the terminal it draws on.
struct TerminalShape {
  int rows = Screen::kRows;  // the size the terminal reported, at least 25 x 80
  int cols = Screen::kCols;
  bool utf8 = true;  // line-drawing through UTF-8, else the DEC Special Graphics set

  // Exactly the program's 80 x 25: erasing to the end of a line or of the
  // screen reaches nothing the program does not own.
  bool IsExact() const { return rows == Screen::kRows && cols == Screen::kCols; }
};

}  // namespace tavrin::console
