#pragma once

#include <cstdint>
#include <optional>

#include "console/render/change_tracker.hpp"
#include "console/render/screen.hpp"
#include "console/session/cell_display.hpp"
#include "console/session/display.hpp"
#include "console/session/terminal_size.hpp"
#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// The top-left 80 x 25 cells of a console window, written through the
// console's cell functions, which every Windows console (and wine's) carries
// out exactly. What to write is console::CellDisplay's; this knows where the
// game stands in the window and what the console showed there at start.
class ConsoleScreen final : public console::CellSurface {
 public:
  explicit ConsoleScreen(HANDLE output);
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  // The size of the console's window now.
  console::TerminalSize Window() const;
  // Where the cursor stood at start, within 25 x 80.
  console::Position StartCursor() const;
  // The cells where the game is drawn, as found at start.
  const console::GridCells& Found() const { return found_; }
  // The window may have changed its size or place.
  void Resized() { resized_ = true; }

  bool Reframe() override;
  void Write(const console::GridCells& cells, console::CellRun run) override;
  void WriteAll(const console::GridCells& cells) override;
  void Ring(std::uint64_t bells) override;
  void MoveCursor(console::Position at) override;
  void ShowCursor(bool visible) override;
  // Over whatever part of the game the window shows.
  void Draw(const console::PlainFrame& frame) override;
  // Leaves the cursor visible where it stands, and the console's output mode
  // as it was found. Later calls do nothing.
  void Restore();

 private:
  std::optional<SMALL_RECT> WindowRect() const;

  HANDLE output_;
  DWORD found_mode_ = 0;
  bool mode_changed_ = false;
  CONSOLE_CURSOR_INFO found_cursor_{};
  COORD found_cursor_at_{};
  COORD origin_{};  // the buffer cell that shows (1, 1)
  console::GridCells found_{};
  bool resized_ = false;
  bool frame_shown_ = false;
  bool restored_ = false;
};

}  // namespace tavrin::platform
