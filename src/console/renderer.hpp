#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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
//
// The bytes never rely on the terminal's own wrapping or scrolling: every cell
// is addressed, a write into column 80 is always followed by an absolute move,
// and scrolling goes through a scroll region. Cells the model never wrote keep
// what the terminal showed before the program started and are never touched.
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
  enum class CharacterSet : std::uint8_t { kUnknown, kAscii, kLineDrawing };

  // A cell as a code page 437 code, or kNoCell: on the terminal a cell whose
  // state is not known (never sent or lost), in the model one never written.
  using CellState = std::uint16_t;
  static constexpr CellState kNoCell = 0x100;
  static constexpr std::size_t kCells = std::size_t{Screen::kRows} * Screen::kCols;

  // What the terminal is known to show; an empty cursor is one whose position
  // is not known (never sent, lost, or left in the last column).
  struct Shown {
    Shown() { cells.fill(kNoCell); }
    std::array<CellState, kCells> cells;
    std::optional<Position> cursor;
    CharacterSet g0 = CharacterSet::kUnknown;
  };

  struct Frame;
  class Painter;

  void Present(const Screen& screen, std::string& out, bool park_hidden_cursor);
  void UpdateCells(const Screen& screen, std::string& out, std::optional<Position> park);

  TerminalShape shape_;
  Shown shown_;
  std::optional<bool> cursor_visible_;  // as last sent
  bool attributes_sent_ = false;
  std::uint64_t beeps_ = 0;
  std::uint64_t scrolls_ = 0;
  std::uint64_t clears_ = 0;
};

}  // namespace tavrin::console
