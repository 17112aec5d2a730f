/*
 * Holds the cell store shared by the model's frame and the terminal's shadow, and builds the frame
 * from the screen. Codes and known marks sit in two parallel arrays that have to change together,
 * since a code means nothing while its mark is clear. Frame copies the screen first, then scans
 * that copy for the first unwritten cell and for the blanks at the end.
 */
#include "console/render/terminal_shadow.hpp"

#include <algorithm>
#include <cstring>

namespace tavrin::console {

void Cells::FillBlank(std::size_t from, std::size_t to) {
  std::fill(codes_.begin() + static_cast<std::ptrdiff_t>(from),
            codes_.begin() + static_cast<std::ptrdiff_t>(to), static_cast<std::uint8_t>(' '));
  // The marks of whole bytes at a time; erasing the screen below comes often.
  std::size_t index = from;
  // For cells 83 to 99, this marks 83-87 singly, the next loop sets the byte for 88-95, and the
  // last marks 96-99.
  for (; index < to && index % 8 != 0; ++index) Mark(index);
  for (; index + 8 <= to; index += 8) known_[index / 8] = 0xff;
  for (; index < to; ++index) Mark(index);
}

// Tests the marks of the whole row that holds `index`, so one unknown cell anywhere in the row
// gives false.
bool Cells::RowKnown(std::size_t index) const {
  static constexpr std::array<std::uint8_t, kRowBytes> kAllKnown = [] {
    std::array<std::uint8_t, kRowBytes> marks{};
    marks.fill(0xff);
    return marks;
  }();
  return std::memcmp(known_.data() + index / Screen::kCols * kRowBytes, kAllKnown.data(),
                     kRowBytes) == 0;
}

// The range must stay within one row, as kBlankRow has only 80 entries. An unknown cell outside
// the range but in the same row also makes the answer false.
bool Cells::AllBlank(std::size_t from, std::size_t to) const {
  static constexpr std::array<std::uint8_t, Screen::kCols> kBlankRow = [] {
    std::array<std::uint8_t, Screen::kCols> row{};
    row.fill(' ');
    return row;
  }();
  return RowKnown(from) && std::memcmp(codes_.data() + from, kBlankRow.data(), to - from) == 0;
}

void Cells::Copy(const Screen& screen, bool all_written) {
  auto code = codes_.begin();
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) *code++ = screen.Cell(row, col);
  }
  if (all_written) {
    known_.fill(0xff);
    return;
  }
  // Mark only sets bits, so old marks must be cleared first.
  known_.fill(0);
  std::size_t index = 0;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col, ++index) {
      if (screen.IsWritten(row, col)) Mark(index);
    }
  }
}

void Cells::MoveToTop(std::size_t from_row, std::size_t rows) {
  const auto cells_at = [](std::size_t row) {
    return static_cast<std::ptrdiff_t>(row * Screen::kCols);
  };
  const auto marks_at = [](std::size_t row) {
    return static_cast<std::ptrdiff_t>(row * kRowBytes);
  };
  // Source and destination may overlap; moving front to back towards the start keeps that correct.
  // Rows below the moved ones keep their old contents, so ScrollRegionUp blanks them afterwards.
  std::move(codes_.begin() + cells_at(from_row), codes_.begin() + cells_at(from_row + rows),
            codes_.begin());
  std::move(known_.begin() + marks_at(from_row), known_.begin() + marks_at(from_row + rows),
            known_.begin());
}

bool Cells::Same(const Cells& other, std::size_t from, std::size_t to) const {
  // Rows known throughout are compared a run at a time.
  if (RowKnown(from) && other.RowKnown(from)) {
    return std::equal(codes_.begin() + static_cast<std::ptrdiff_t>(from),
                      codes_.begin() + static_cast<std::ptrdiff_t>(to),
                      other.codes_.begin() + static_cast<std::ptrdiff_t>(from));
  }
  for (std::size_t index = from; index < to; ++index) {
    // Comparing through operator[] makes two unknown cells equal whatever codes lie beneath them.
    if ((*this)[index] != other[index]) return false;
  }
  return true;
}

Frame::Frame(const Screen& screen) {
  // Clearing writes every cell and a scroll brings in only written blanks,
  // so once the screen was cleared no cell is left unwritten.
  const bool all_written = screen.ClearCount() > 0;
  cells.Copy(screen, all_written);
  if (!all_written) {
    first_unwritten = 0;
    while (first_unwritten < kCells && cells[first_unwritten] != kNoCell) ++first_unwritten;
  }
  // Blank rows at the end are passed over whole.
  while (blank_from > 0 && cells.AllBlank(blank_from - Screen::kCols, blank_from)) {
    // Starting from kCells and dropping 80 at a time keeps each tested range to exactly one row.
    // The loop after this one trims the last partly blank row cell by cell.
    blank_from -= Screen::kCols;
  }
  while (blank_from > 0 && cells[blank_from - 1] == ' ') --blank_from;
}

}  // namespace tavrin::console
