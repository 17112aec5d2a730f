#include "console/render/terminal_shadow.hpp"

#include <algorithm>

namespace tavrin::console {

Frame::Frame(const Screen& screen) {
  auto cell = cells.begin();
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) *cell++ = screen.Cell(row, col);
  }
  // Clearing writes every cell and a scroll brings in only written blanks,
  // so once the screen was cleared no cell is left unwritten.
  if (screen.ClearCount() == 0) {
    cell = cells.begin();
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col, ++cell) {
        if (!screen.IsWritten(row, col)) *cell = kNoCell;
      }
    }
    first_unwritten =
        static_cast<std::size_t>(std::find(cells.begin(), cells.end(), kNoCell) - cells.begin());
  }
  // Blank rows at the end are passed over whole.
  static constexpr std::array<CellState, Screen::kCols> kBlankRow = [] {
    std::array<CellState, Screen::kCols> row{};
    row.fill(' ');
    return row;
  }();
  while (blank_from > 0 &&
         std::equal(kBlankRow.begin(), kBlankRow.end(),
                    cells.begin() + static_cast<std::ptrdiff_t>(blank_from - Screen::kCols))) {
    blank_from -= Screen::kCols;
  }
  while (blank_from > 0 && cells[blank_from - 1] == ' ') --blank_from;
}

}  // namespace tavrin::console
