#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/screen.hpp"
#include "console/terminal_device.hpp"
#include "console/terminal_size.hpp"
#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// The screen model mirrored in the top-left 80 x 25 cells of a console
// window through the console's cell functions, which every Windows console
// (and wine's) carries out exactly. Only cells that change are written, a run
// at a time; cells the model never wrote keep what the console showed when the
// program started, colours included. A plain frame may stand in the game's
// place for a while (in a window too small for it); the whole screen comes
// back with the next drawing of the screen.
class ConsoleScreen final : public console::CellDisplay {
 public:
  explicit ConsoleScreen(HANDLE output);
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  // The size of the console's window now.
  console::TerminalSize Window() const;
  // Where the cursor stood at start, within 25 x 80.
  console::Position StartCursor() const;

  void Draw(const console::Screen& screen) override;
  // The window may have changed its size or place.
  void Resized() { resized_ = true; }
  // Over whatever part of the game the window shows.
  void Draw(const console::PlainFrame& frame) override;
  // Leaves the cursor visible where it stands, and the console's output mode
  // as it was found. Later calls do nothing.
  void Restore();

 private:
  static constexpr std::size_t kCells =
      std::size_t{console::Screen::kRows} * console::Screen::kCols;
  using Frame = std::array<CHAR_INFO, kCells>;

  std::optional<SMALL_RECT> WindowRect() const;
  void FollowScrolls(const console::Screen& screen);
  void RingBells(const console::Screen& screen);
  void Compose(const console::Screen& screen, Frame& frame) const;
  void WriteRun(const Frame& frame, int row, int first_col, int last_col);
  void DrawCells(const console::Screen& screen);
  void PlaceCursor(const console::Screen& screen);
  void ShowCursor(bool visible);

  HANDLE output_;
  DWORD found_mode_ = 0;
  bool mode_changed_ = false;
  CONSOLE_CURSOR_INFO found_cursor_{};
  COORD found_cursor_at_{};
  COORD origin_{};  // the buffer cell that shows (1, 1)
  Frame found_{};   // the cells as found, moved along with the model's scrolls
  Frame shown_{};   // what the console shows where the game is, as far as known
  bool shown_known_ = true;
  bool resized_ = false;
  bool frame_shown_ = false;
  std::optional<bool> cursor_visible_;  // as last set
  std::optional<COORD> cursor_at_;
  std::uint64_t scrolls_ = 0;
  std::uint64_t beeps_ = 0;
  bool restored_ = false;
};

}  // namespace tavrin::platform
