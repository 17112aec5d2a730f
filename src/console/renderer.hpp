#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.hpp"

namespace tavrin::console {

struct TerminalShape {
  int rows = Screen::kRows;  // the size the terminal reported, at least 25 x 80
  int cols = Screen::kCols;
  bool utf8 = true;  // line-drawing through UTF-8, else the DEC Special Graphics set
};

// Works out the bytes that bring a terminal from what it was last sent to what
// the screen model holds. Pure: it writes into a string and keeps a shadow of
// what the terminal shows.
class Renderer {
 public:
  explicit Renderer(TerminalShape shape);

  // Appends to `out` what makes the terminal show `screen`.
  void Render(const Screen& screen, std::string& out);
  // The terminal lost what it showed (a resize, a return from suspension):
  // the next Render repaints every written cell.
  void Invalidate();
  // Appends what hands the terminal back: the cursor shown where the model has it
  // (column 80 when past the end), attributes, character set and scroll region reset.
  void Finish(const Screen& screen, std::string& out);

 private:
  // The renderer's state is its own business; see renderer.cpp.
};

}  // namespace tavrin::console
