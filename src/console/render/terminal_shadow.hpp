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

inline std::size_t CellIndex(int row, int col) {
  return static_cast<std::size_t>(row - 1) * Screen::kCols + static_cast<std::size_t>(col - 1);
}

inline std::size_t CellIndex(Position at) {
  return CellIndex(at.row, at.col);
}

inline Position PositionOf(std::size_t index) {
  return {static_cast<int>(index / Screen::kCols) + 1, static_cast<int>(index % Screen::kCols) + 1};
}

// Every cell's CellState, kept as a byte for the code and a bit for whether
// it is known: half the size of a CellState each. The painter copies the
// shadow for every way it tries, and the copies are most of the memory an
// idle game keeps.
class Cells {
 public:
  CellState operator[](std::size_t index) const { return Known(index) ? codes_[index] : kNoCell; }
  void Set(std::size_t index, unsigned char code) {
    codes_[index] = code;
    Mark(index);
  }
  // The model's cells, those never written not known unless `all_written`.
  void Copy(const Screen& screen, bool all_written);
  // Cells [from, to) known to be blank.
  void FillBlank(std::size_t from, std::size_t to);
  // Whether cells [from, to) of one row are all known blanks.
  bool AllBlank(std::size_t from, std::size_t to) const;
  // Rows [from_row, from_row + rows), counted from 0, moved to the top, as a scroll does.
  void MoveToTop(std::size_t from_row, std::size_t rows);
  // Whether cells [from, to) of one row hold the same as `other`'s, cell by cell.
  bool Same(const Cells& other, std::size_t from, std::size_t to) const;

 private:
  static constexpr std::size_t kRowBytes = Screen::kCols / 8;
  static_assert(Screen::kCols % 8 == 0, "a row's marks fill whole bytes");

  static std::uint8_t Bit(std::size_t index) {
    return static_cast<std::uint8_t>(1u << (index % 8));
  }
  void Mark(std::size_t index) {
    known_[index / 8] = static_cast<std::uint8_t>(known_[index / 8] | Bit(index));
  }
  bool Known(std::size_t index) const { return (known_[index / 8] & Bit(index)) != 0; }
  bool RowKnown(std::size_t index) const;

  std::array<std::uint8_t, kCells> codes_{};
  std::array<std::uint8_t, kCells / 8> known_{};
};

// What the terminal is known to show; an empty cursor is one whose position
// is not known (never sent, lost, or left in the last column).
struct TerminalShadow {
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
