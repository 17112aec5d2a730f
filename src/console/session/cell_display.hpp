#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/render/change_tracker.hpp"
#include "console/render/screen.hpp"
#include "console/session/display.hpp"

namespace tavrin::console {

// A cell of a grid that the system draws itself: a Unicode character and the
// PC's text attribute (low nibble the foreground, high the background).
struct GridCell {
  char32_t glyph = U' ';
  std::uint16_t colour = 0x07;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The colour of every cell the program writes.
inline constexpr std::uint16_t kLightGreyOnBlack = 0x07;

using GridCells = std::array<GridCell, std::size_t{Screen::kRows} * Screen::kCols>;

// The system's side of a grid of cells: its calls, where the game's 80 x 25
// cells are in its window, and what it found there. It keeps no account of
// what it shows; CellDisplay does.
class CellSurface {
 public:
  virtual ~CellSurface() = default;

  // Whether what the game's cells show is no longer known, as the window
  // changed its size or showed a plain frame since the last call; the game is
  // then drawn where the window stands now.
  virtual bool Reframe() = 0;
  // Writes `run` of `cells`, which hold the whole game.
  virtual void Write(const GridCells& cells, CellRun run) = 0;
  // Writes all of `cells`.
  virtual void WriteAll(const GridCells& cells) = 0;
  virtual void Ring(std::uint64_t bells) = 0;
  // Column 80 at most.
  virtual void MoveCursor(Position at) = 0;
  virtual void ShowCursor(bool visible) = 0;
  // Shows `frame` alone in the window's corner.
  virtual void Draw(const PlainFrame& frame) = 0;
};

// The screen model mirrored in a grid of cells: only cells that change are
// written, a run at a time; cells the model never wrote keep what the grid
// showed when the program started (`found`), colours included, and move with
// the model's scrolls. The notice stands in the game's place for a while; the
// whole screen comes back with the next Show. The grid takes no bytes, so
// nothing here can fail or be interrupted.
class CellDisplay final : public Display {
 public:
  // Equal cells a run of changes may span rather than be split in two.
  static constexpr int kRunGap = 4;

  CellDisplay(CellSurface& surface, const GridCells& found);

  DeviceEvents Show(const Screen& screen) override;
  DeviceEvents ShowNotice(const PlainFrame& frame) override;
  DeviceEvents LeaveNotice() override;
  // The surface tells of its own changes of size, in Reframe.
  void Reshape(TerminalShape) override {}
  // Nobody else draws on the grid meanwhile.
  void Suspend(const Screen*) override {}
  // A grid has no other screen for the notice: it stays.
  void GiveBack(const Screen& screen) override;

 private:
  void FollowScrolls(int lines);
  GridCells Compose(const Screen& screen) const;
  void PlaceCursor(const Screen& screen);
  void ShowCursor(bool visible);

  CellSurface& surface_;
  ChangeTracker changes_;
  GridCells found_;  // moved along with the model's scrolls
  GridCells shown_;  // where the game is, as far as known
  bool shown_known_ = true;
  bool notice_shown_ = false;
  std::optional<bool> cursor_visible_;  // as last set
  std::optional<Position> cursor_at_;
};

}  // namespace tavrin::console
