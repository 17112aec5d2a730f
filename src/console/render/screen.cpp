/*
 * Writes text into the grid of cells and moves the cursor along with it. The printing methods go
 * through WriteItem, which calls LineEnd to wrap, and LineEnd calls ScrollUp once the cursor is on
 * row 24 or 25. A full row leaves the cursor at column 81, and only the next character or line end
 * moves it on.
 */
#include "console/render/screen.hpp"

#include <algorithm>

#include "console/text/console_error.hpp"
#include "console/text/number_text.hpp"

namespace tavrin::console {

Screen::Screen(Position start) {
  cursor_.row = std::clamp(start.row, 1, kRows);
  cursor_.col = std::clamp(start.col, 1, kCols);
  // The last row never scrolls, so a program that starts there is moved up a
  // row, with the rows above scrolling to make room.
  if (cursor_.row == kRows) {
    ScrollUp();
    cursor_.row = kScrollRows;
  }
}

void Screen::MoveCursor(int row, int col) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) throw ConsoleError(kIllegalFunctionCall);
  cursor_ = {row, col};
}

void Screen::SetCursorVisible(bool visible) {
  visible_ = visible;
}

void Screen::ClearScreen() {
  for (Row& row : rows_) row.fill(Cell_{' ', true});
  cursor_ = {1, 1};
  ++clears_;
}

void Screen::PutText(const Text& text) {
  WriteItem(text);
}

void Screen::PutLine(const Text& text) {
  WriteItem(text);
  LineEnd();
}

void Screen::PutNumber(float value) {
  WriteItem(NumberText(value) + ' ');
}

void Screen::Beep() {
  ++beeps_;
}

void Screen::WriteItem(const Text& item) {
  const auto length = static_cast<long>(item.size());
  // At column 75 there are 81 - 75 = 6 cells left, so a seven-character item starts on the next
  // row whole. From column 1 a new row would gain nothing, so a longer item is split at column 80
  // instead.
  if (length > kPastEnd - cursor_.col && cursor_.col > 1) LineEnd();
  for (char c : item) {
    if (cursor_.col == kPastEnd) LineEnd();
    Row& row = rows_[static_cast<std::size_t>(cursor_.row - 1)];
    row[static_cast<std::size_t>(cursor_.col - 1)] = {static_cast<unsigned char>(c), true};
    ++cursor_.col;
  }
}

void Screen::LineEnd() {
  // Row 25 takes this branch too: the cursor goes back to row 24 and row 25 keeps its cells.
  if (cursor_.row >= kScrollRows) {
    ScrollUp();
    cursor_.row = kScrollRows;
  } else {
    ++cursor_.row;
  }
  cursor_.col = 1;
}

void Screen::ScrollUp() {
  std::move(rows_.begin() + 1, rows_.begin() + kScrollRows, rows_.begin());
  rows_[kScrollRows - 1].fill(Cell_{' ', true});
  ++scrolls_;
}

}  // namespace tavrin::console
