/*
 * Turns each screen into a full grid of wanted cells and sends the surface only the runs that
 * differ from the grid last written. Scrolls shift the cells found at the start before composing,
 * so unwritten cells line up with the model. A notice or a reframe makes the remembered grid
 * unusable, and the next Show then writes everything.
 */
#include "console/session/cell_display.hpp"

#include <algorithm>

#include "console/text/cp437.hpp"

namespace tavrin::console {

// Both grids start as what was found, so the first Show writes only differences unless the surface
// reframes.
CellDisplay::CellDisplay(CellSurface& surface, const GridCells& found)
    : surface_(surface), found_(found), shown_(found) {}

DeviceEvents CellDisplay::Show(const Screen& screen) {
  const ModelChanges changes = changes_.Take(screen);
  FollowScrolls(changes.scrolled);
  // One bell for each beep, also those made while the notice showed.
  if (changes.bells > 0) surface_.Ring(changes.bells);
  if (surface_.Reframe()) {
    shown_known_ = false;
    cursor_at_.reset();
  }
  const GridCells wanted = Compose(screen);
  if (!shown_known_) {
    surface_.WriteAll(wanted);
    shown_known_ = true;
  } else {
    for (const CellRun& run : ChangedRuns(wanted, shown_, kRunGap)) surface_.Write(wanted, run);
  }
  shown_ = wanted;
  PlaceCursor(screen);
  return {};
}

DeviceEvents CellDisplay::ShowNotice(const PlainFrame& frame) {
  // An empty frame changes no state, so the remembered cells stay valid.
  if (frame.rows <= 0 || frame.cols <= 0) return {};
  notice_shown_ = true;
  shown_known_ = false;
  ShowCursor(false);
  surface_.Draw(frame);
  return {};
}

DeviceEvents CellDisplay::LeaveNotice() {
  notice_shown_ = false;
  return {};
}

void CellDisplay::GiveBack(const Screen& screen) {
  if (!notice_shown_) Show(screen);
}

// The model moves rows 1 to 24 up as a terminal's scroll region would; the
// cells it never wrote move with them.
void CellDisplay::FollowScrolls(int lines) {
  if (lines == 0) return;
  // For 2 lines this is 160 cells: cells 160 to 1919 move to 0, cells 1760 to 1919 become blank,
  // and row 25 stays. `lines` must not exceed kScrollRows, or the ranges leave the region.
  const std::ptrdiff_t moved_by = std::ptrdiff_t{lines} * Screen::kCols;
  const auto region_end = found_.begin() + std::ptrdiff_t{Screen::kScrollRows} * Screen::kCols;
  std::move(found_.begin() + moved_by, region_end, found_.begin());
  std::fill(region_end - moved_by, region_end, GridCell{});
}

GridCells CellDisplay::Compose(const Screen& screen) const {
  GridCells cells;
  auto cell = cells.begin();
  auto found = found_.begin();
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col, ++cell, ++found) {
      *cell = screen.IsWritten(row, col)
                  ? GridCell{Cp437ToUnicode(screen.Cell(row, col)), kLightGreyOnBlack}
                  : *found;
    }
  }
  return cells;
}

void CellDisplay::PlaceCursor(const Screen& screen) {
  // The model's column may be past the end: 81 becomes 80.
  const Position at{screen.Cursor().row, std::min(screen.Cursor().col, Screen::kCols)};
  // Hidden before it moves, shown after: no flash at either place.
  if (!screen.CursorVisible()) ShowCursor(false);
  if (cursor_at_ != at) {
    surface_.MoveCursor(at);
    cursor_at_ = at;
  }
  if (screen.CursorVisible()) ShowCursor(true);
}

void CellDisplay::ShowCursor(bool visible) {
  // Empty until first set, so the first call always reaches the surface.
  if (cursor_visible_ == visible) return;
  surface_.ShowCursor(visible);
  cursor_visible_ = visible;
}

}  // namespace tavrin::console
