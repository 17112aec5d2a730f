#pragma once

#include <array>
#include <cstdint>

#include "console/text/console_error.hpp"
#include "console/text/position.hpp"
#include "console/text/text.hpp"

namespace tavrin::console {

// The 80 x 25 text screen as the program sees it: cells of code page 437
// codes, the cursor and its visibility. It is pure state; a terminal layer
// mirrors it, and tests read it back directly.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kPastEnd = kCols + 1;
  static constexpr int kScrollRows = 24;  // rows 1-24 scroll, row 25 stays

  // `start` is where the terminal's cursor stood when the program began.
  explicit Screen(Position start = {});

  void MoveCursor(int row, int col);
  void SetCursorVisible(bool visible);
  void ClearScreen();
  void PutText(const Text& text);
  void PutLine(const Text& text);
  void PutNumber(float value);
  void Beep();

  // Inline: the renderer reads every cell before each wait.
  unsigned char Cell(int row, int col) const { return At(row, col).code; }
  // False for a cell that still holds whatever the terminal showed at start.
  bool IsWritten(int row, int col) const { return At(row, col).written; }
  Position Cursor() const { return cursor_; }
  bool CursorVisible() const { return visible_; }

  // Running counts of what the terminal has to repeat as an action rather than
  // derive from the cells.
  std::uint64_t BeepCount() const { return beeps_; }
  std::uint64_t ScrollCount() const { return scrolls_; }
  std::uint64_t ClearCount() const { return clears_; }

 private:
  struct Cell_ {
    unsigned char code = ' ';
    bool written = false;
  };
  using Row = std::array<Cell_, kCols>;

  const Cell_& At(int row, int col) const {
    if (row < 1 || row > kRows || col < 1 || col > kCols) throw ConsoleError(kIllegalFunctionCall);
    return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
  }
  void WriteItem(const Text& item);
  void LineEnd();
  void ScrollUp();

  std::array<Row, kRows> rows_{};
  Position cursor_;
  bool visible_ = false;
  std::uint64_t beeps_ = 0;
  std::uint64_t scrolls_ = 0;
  std::uint64_t clears_ = 0;
};

}  // namespace tavrin::console
