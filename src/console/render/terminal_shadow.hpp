#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/render/glyph_encoding.hpp"
#include "console/render/screen.hpp"

namespace tavrin::console {

// A cell as a code page 437 code, or kNoCell: on the terminal a cell whose
// state is not known (never sent or lost), in the model one never written.
using CellState = std::uint16_t;
inline constexpr CellState kNoCell = 0x100;
inline constexpr std::size_t kCells = std::size_t{Screen::kRows} * Screen::kCols;
using Cells = std::array<CellState, kCells>;

inline std::size_t CellIndex(int row, int col) {
  return static_cast<std::size_t>(row - 1) * Screen::kCols + static_cast<std::size_t>(col - 1);
}

inline std::size_t CellIndex(Position at) {
  return CellIndex(at.row, at.col);
}

inline Position PositionOf(std::size_t index) {
  return {static_cast<int>(index / Screen::kCols) + 1, static_cast<int>(index % Screen::kCols) + 1};
}

// What the terminal is known to show; an empty cursor is one whose position
// is not known (never sent, lost, or left in the last column).
struct TerminalShadow {
  TerminalShadow() { cells.fill(kNoCell); }
  Cells cells;
  std::optional<Position> cursor;
  CharacterSet g0 = CharacterSet::kUnknown;
};

// The model's cells, read once a frame, with what the painter asks of them
// again and again worked out up front.
struct Frame {
  explicit Frame(const Screen& screen);

  bool AllWritten(int last_row) const {
    return first_unwritten >= static_cast<std::size_t>(last_row) * Screen::kCols;
  }
  CellState At(int row, int col) const { return cells[CellIndex(row, col)]; }

  Cells cells;
  std::size_t first_unwritten = kCells;
  std::size_t blank_from = kCells;  // every cell from here to the end is a written blank
};

}  // namespace tavrin::console
