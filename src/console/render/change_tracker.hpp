#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/render/screen.hpp"

namespace tavrin::console {

// What a display repeats as an action rather than derives from the cells,
// since the frame it last drew.
struct ModelChanges {
  std::uint64_t bells = 0;
  int scrolled = 0;  // lines rows 1 to 24 moved up, at most all of them
  bool cleared = false;
};

// Follows the screen model's running counts from one frame of a display to
// the next; every display keeps one.
class ChangeTracker {
 public:
  // What `screen` did since the last call, or since it was made.
  ModelChanges Take(const Screen& screen);

 private:
  std::uint64_t bells_ = 0;
  std::uint64_t scrolls_ = 0;
  std::uint64_t clears_ = 0;
};

// Columns `first` to `last` of one row, to be written in one go.
struct CellRun {
  int row = 1;
  int first = 1;
  int last = 1;
  friend bool operator==(const CellRun&, const CellRun&) = default;
};

// The runs of cells in which `wanted` differs from `shown`, both the 80 x 25
// cells in reading order, row by row. Two changes with no more than `gap`
// equal cells between them share a run: a call to write costs more than
// writing a few cells again.
template <typename Cell>
std::vector<CellRun> ChangedRuns(
    const std::array<Cell, std::size_t{Screen::kRows} * Screen::kCols>& wanted,
    const std::array<Cell, std::size_t{Screen::kRows} * Screen::kCols>& shown, int gap) {
  std::vector<CellRun> runs;
  std::size_t at = 0;
  for (int row = 1; row <= Screen::kRows; ++row) {
    int first = 0;  // of the run being gathered, 0 while there is none
    int last = 0;
    for (int col = 1; col <= Screen::kCols; ++col, ++at) {
      if (wanted[at] == shown[at]) continue;
      if (first != 0 && col - last > gap + 1) {
        runs.push_back({row, first, last});
        first = 0;
      }
      if (first == 0) first = col;
      last = col;
    }
    if (first != 0) runs.push_back({row, first, last});
  }
  return runs;
}

}  // namespace tavrin::console
