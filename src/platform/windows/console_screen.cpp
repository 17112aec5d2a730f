#include "platform/windows/console_screen.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "console/cp437.hpp"

namespace tavrin::platform {
namespace {

constexpr int kRows = console::Screen::kRows;
constexpr int kCols = console::Screen::kCols;
constexpr WORD kLightGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
// The console's normal cursor, for a cursor that was hidden at start.
constexpr DWORD kUnderlineCursor = 25;
// Equal cells a run of changes may span rather than be split in two: a call
// costs more than rewriting a few cells.
constexpr int kRunGap = 4;

std::size_t IndexOf(int row, int col) {
  return static_cast<std::size_t>((row - 1) * kCols + (col - 1));
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

CHAR_INFO Blank() {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = L' ';
  cell.Attributes = kLightGreyOnBlack;
  return cell;
}

int Width(const SMALL_RECT& rect) {
  return rect.Right - rect.Left + 1;
}
int Height(const SMALL_RECT& rect) {
  return rect.Bottom - rect.Top + 1;
}

}  // namespace

ConsoleScreen::ConsoleScreen(HANDLE output) : output_(output) {
  found_.fill(Blank());
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    found_cursor_at_ = info.dwCursorPosition;
    SMALL_RECT area{origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + kCols - 1),
                    static_cast<SHORT>(origin_.Y + kRows - 1)};
    // Cells beyond the buffer, when it is smaller than the game, stay blank.
    ReadConsoleOutputW(output_, found_.data(), COORD{kCols, kRows}, COORD{0, 0}, &area);
  }
  shown_ = found_;
  GetConsoleCursorInfo(output_, &found_cursor_);
  // The bell is a character that only processed output rings.
  if (GetConsoleMode(output_, &found_mode_) && (found_mode_ & ENABLE_PROCESSED_OUTPUT) == 0) {
    mode_changed_ = SetConsoleMode(output_, found_mode_ | ENABLE_PROCESSED_OUTPUT) != 0;
  }
}

std::optional<SMALL_RECT> ConsoleScreen::WindowRect() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
  return info.srWindow;
}

console::TerminalSize ConsoleScreen::Window() const {
  const std::optional<SMALL_RECT> window = WindowRect();
  if (!window) return {kRows, kCols};
  return {Height(*window), Width(*window)};
}

console::Position ConsoleScreen::StartCursor() const {
  return {std::clamp(found_cursor_at_.Y - origin_.Y + 1, 1, kRows),
          std::clamp(found_cursor_at_.X - origin_.X + 1, 1, kCols)};
}

void ConsoleScreen::Draw(const console::Screen& screen) {
  FollowScrolls(screen);
  RingBells(screen);
  const std::optional<SMALL_RECT> window = WindowRect();
  if (window && (frame_shown_ || resized_)) {
    // A console may move and rewrap its contents when its size changes, so
    // the game is drawn whole; after a frame, or when the window no longer
    // shows the game's cells, it moves to the window's corner first.
    const bool inside = origin_.X >= window->Left && origin_.Y >= window->Top &&
                        origin_.X + kCols - 1 <= window->Right &&
                        origin_.Y + kRows - 1 <= window->Bottom;
    if (frame_shown_ || !inside) origin_ = {window->Left, window->Top};
    shown_known_ = false;
    cursor_at_.reset();
    resized_ = false;
    frame_shown_ = false;
  }
  DrawCells(screen);
}

// The model moves rows 1 to 24 up as a terminal's scroll region would; the
// cells it never wrote move with them.
void ConsoleScreen::FollowScrolls(const console::Screen& screen) {
  const std::uint64_t count = screen.ScrollCount() - scrolls_;
  scrolls_ = screen.ScrollCount();
  const int by = static_cast<int>(std::min<std::uint64_t>(count, console::Screen::kScrollRows));
  if (by == 0) return;
  const auto region_end = found_.begin() + console::Screen::kScrollRows * kCols;
  std::move(found_.begin() + by * kCols, region_end, found_.begin());
  std::fill(region_end - by * kCols, region_end, Blank());
}

void ConsoleScreen::Compose(const console::Screen& screen, Frame& frame) const {
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const std::size_t at = IndexOf(row, col);
      if (!screen.IsWritten(row, col)) {
        frame[at] = found_[at];
        continue;
      }
      frame[at].Char.UnicodeChar =
          static_cast<wchar_t>(console::Cp437ToUnicode(screen.Cell(row, col)));
      frame[at].Attributes = kLightGreyOnBlack;
    }
  }
}

void ConsoleScreen::WriteRun(const Frame& frame, int row, int first_col, int last_col) {
  SMALL_RECT target{
      static_cast<SHORT>(origin_.X + first_col - 1), static_cast<SHORT>(origin_.Y + row - 1),
      static_cast<SHORT>(origin_.X + last_col - 1), static_cast<SHORT>(origin_.Y + row - 1)};
  WriteConsoleOutputW(output_, frame.data(), COORD{kCols, kRows},
                      COORD{static_cast<SHORT>(first_col - 1), static_cast<SHORT>(row - 1)},
                      &target);
  std::copy(frame.begin() + static_cast<std::ptrdiff_t>(IndexOf(row, first_col)),
            frame.begin() + static_cast<std::ptrdiff_t>(IndexOf(row, last_col)) + 1,
            shown_.begin() + static_cast<std::ptrdiff_t>(IndexOf(row, first_col)));
}

void ConsoleScreen::DrawCells(const console::Screen& screen) {
  Frame frame;
  Compose(screen, frame);
  if (!shown_known_) {
    SMALL_RECT area{origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + kCols - 1),
                    static_cast<SHORT>(origin_.Y + kRows - 1)};
    WriteConsoleOutputW(output_, frame.data(), COORD{kCols, kRows}, COORD{0, 0}, &area);
    shown_ = frame;
    shown_known_ = true;
  } else {
    for (int row = 1; row <= kRows; ++row) {
      int first = 0;  // of the run being gathered, 0 while there is none
      int last = 0;
      for (int col = 1; col <= kCols; ++col) {
        if (SameCell(frame[IndexOf(row, col)], shown_[IndexOf(row, col)])) continue;
        if (first != 0 && col - last > kRunGap + 1) {
          WriteRun(frame, row, first, last);
          first = 0;
        }
        if (first == 0) first = col;
        last = col;
      }
      if (first != 0) WriteRun(frame, row, first, last);
    }
  }
  PlaceCursor(screen);
}

// One bell for each beep, also while the notice shows.
void ConsoleScreen::RingBells(const console::Screen& screen) {
  if (screen.BeepCount() == beeps_) return;
  const std::wstring bells(static_cast<std::size_t>(screen.BeepCount() - beeps_), L'\a');
  beeps_ = screen.BeepCount();
  DWORD written = 0;
  WriteConsoleW(output_, bells.data(), static_cast<DWORD>(bells.size()), &written, nullptr);
}

void ConsoleScreen::PlaceCursor(const console::Screen& screen) {
  const console::Position at = screen.Cursor();
  const COORD where{static_cast<SHORT>(origin_.X + std::min(at.col, kCols) - 1),
                    static_cast<SHORT>(origin_.Y + at.row - 1)};
  // Hidden before it moves, shown after: no flash at either place.
  if (!screen.CursorVisible()) ShowCursor(false);
  if (!cursor_at_ || cursor_at_->X != where.X || cursor_at_->Y != where.Y) {
    SetConsoleCursorPosition(output_, where);
    cursor_at_ = where;
  }
  if (screen.CursorVisible()) ShowCursor(true);
}

void ConsoleScreen::ShowCursor(bool visible) {
  if (cursor_visible_ == visible) return;
  CONSOLE_CURSOR_INFO cursor = found_cursor_;
  if (!found_cursor_.bVisible || cursor.dwSize == 0) cursor.dwSize = kUnderlineCursor;
  cursor.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(output_, &cursor);
  cursor_visible_ = visible;
}

// All of the game that the window shows is drawn again after a frame.
void ConsoleScreen::Draw(const console::PlainFrame& frame) {
  const std::optional<SMALL_RECT> window = WindowRect();
  if (!window || frame.rows <= 0 || frame.cols <= 0) return;
  frame_shown_ = true;
  shown_known_ = false;
  ShowCursor(false);
  const auto cols = static_cast<std::size_t>(frame.cols);
  const auto rows = static_cast<std::size_t>(frame.rows);
  std::vector<CHAR_INFO> cells(cols * rows, Blank());
  for (std::size_t line = 0; line < frame.lines.size() && line < rows; ++line) {
    for (std::size_t col = 0; col < frame.lines[line].size() && col < cols; ++col) {
      cells[line * cols + col].Char.UnicodeChar = static_cast<wchar_t>(frame.lines[line][col]);
    }
  }
  SMALL_RECT area{window->Left, window->Top, static_cast<SHORT>(window->Left + frame.cols - 1),
                  static_cast<SHORT>(window->Top + frame.rows - 1)};
  WriteConsoleOutputW(output_, cells.data(),
                      COORD{static_cast<SHORT>(frame.cols), static_cast<SHORT>(frame.rows)},
                      COORD{0, 0}, &area);
}

void ConsoleScreen::Restore() {
  if (restored_) return;
  restored_ = true;
  cursor_visible_.reset();
  ShowCursor(true);
  if (mode_changed_) SetConsoleMode(output_, found_mode_);
}

}  // namespace tavrin::platform
