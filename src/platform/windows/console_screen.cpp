/*
 * Draws the game's 25 x 80 cells into a window of the Windows console and puts the console's
 * output settings back at the end. The constructor records the window's corner, the cells showing
 * there, the cursor and the output mode. Cell and cursor writes turn 1-based game positions into
 * buffer coordinates by adding origin_, while a plain frame goes to the window's current corner
 * instead. Draw and a reported resize each set a flag that the next Reframe uses up, moving
 * origin_ if needed and telling the caller to draw everything again.
 */
#include "platform/windows/console_screen.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tavrin::platform {
namespace {

constexpr int kRows = console::Screen::kRows;
constexpr int kCols = console::Screen::kCols;
constexpr WORD kLightGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
static_assert(kLightGreyOnBlack == console::kLightGreyOnBlack,
              "a console's attributes are the PC's text attributes");
// The console's normal cursor, for a cursor that was hidden at start.
constexpr DWORD kUnderlineCursor = 25;

// The colour is copied without conversion, which the assertion above supports. A console cell
// holds one UTF-16 unit, so a glyph has to fit in 16 bits.
CHAR_INFO CharInfoOf(const console::GridCell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<wchar_t>(cell.glyph);
  info.Attributes = cell.colour;
  return info;
}

// The edges of a SMALL_RECT are inclusive, hence the + 1: Left 0 and Right 79 make 80 columns.
int Width(const SMALL_RECT& rect) {
  return rect.Right - rect.Left + 1;
}
int Height(const SMALL_RECT& rect) {
  return rect.Bottom - rect.Top + 1;
}

}  // namespace

ConsoleScreen::ConsoleScreen(HANDLE output) : output_(output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    found_cursor_at_ = info.dwCursorPosition;
    std::array<CHAR_INFO, console::GridCells{}.size()> cells{};
    cells.fill(CharInfoOf(console::GridCell{}));
    SMALL_RECT area{origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + kCols - 1),
                    static_cast<SHORT>(origin_.Y + kRows - 1)};
    // Cells beyond the buffer, when it is smaller than the game, stay blank.
    ReadConsoleOutputW(output_, cells.data(), COORD{kCols, kRows}, COORD{0, 0}, &area);
    std::transform(cells.begin(), cells.end(), found_.begin(), [](const CHAR_INFO& cell) {
      return console::GridCell{static_cast<char32_t>(cell.Char.UnicodeChar), cell.Attributes};
    });
  }
  GetConsoleCursorInfo(output_, &found_cursor_);
  // The bell is a character that only processed output rings.
  if (GetConsoleMode(output_, &found_mode_) && (found_mode_ & ENABLE_PROCESSED_OUTPUT) == 0) {
    // Stays false when the mode already had the flag or could not be set, and Restore then leaves
    // the mode alone.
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
  // If the console can't be queried, the game's own size is reported.
  if (!window) return {kRows, kCols};
  return {Height(*window), Width(*window)};
}

console::Position ConsoleScreen::StartCursor() const {
  // Buffer coordinates become 1-based window ones: with the origin at row 100, a cursor at row 110
  // gives 11. One outside the game's area is clamped to its nearest edge.
  return {std::clamp(found_cursor_at_.Y - origin_.Y + 1, 1, kRows),
          std::clamp(found_cursor_at_.X - origin_.X + 1, 1, kCols)};
}

// A console may move and rewrap its contents when its size changes, so the
// game is drawn whole; after a frame, or when the window no longer shows the
// game's cells, it moves to the window's corner first.
bool ConsoleScreen::Reframe() {
  if (!frame_shown_ && !resized_) return false;
  const std::optional<SMALL_RECT> window = WindowRect();
  // Both flags stay set on a failed query, so the next call tries again.
  if (!window) return false;
  const bool inside = origin_.X >= window->Left && origin_.Y >= window->Top &&
                      origin_.X + kCols - 1 <= window->Right &&
                      origin_.Y + kRows - 1 <= window->Bottom;
  // A frame is drawn from the window's corner, not from origin_, so the game has to move there to
  // cover it.
  if (frame_shown_ || !inside) origin_ = {window->Left, window->Top};
  resized_ = false;
  frame_shown_ = false;
  return true;
}

// The run is 1-based with both ends included, and must lie within one row. Row 2, columns 5 to 7,
// gives a width of 3 and starts at index 80 + 4 = 84.
void ConsoleScreen::Write(const console::GridCells& cells, console::CellRun run) {
  const int run_width = run.last - run.first + 1;
  const auto width = static_cast<std::size_t>(run_width);
  const auto from =
      static_cast<std::size_t>(run.row - 1) * kCols + static_cast<std::size_t>(run.first - 1);
  std::array<CHAR_INFO, kCols> row{};
  std::transform(cells.begin() + static_cast<std::ptrdiff_t>(from),
                 cells.begin() + static_cast<std::ptrdiff_t>(from + width), row.begin(),
                 CharInfoOf);
  SMALL_RECT target{
      static_cast<SHORT>(origin_.X + run.first - 1), static_cast<SHORT>(origin_.Y + run.row - 1),
      static_cast<SHORT>(origin_.X + run.last - 1), static_cast<SHORT>(origin_.Y + run.row - 1)};
  WriteConsoleOutputW(output_, row.data(), COORD{static_cast<SHORT>(width), 1}, COORD{0, 0},
                      &target);
}

void ConsoleScreen::WriteAll(const console::GridCells& cells) {
  std::array<CHAR_INFO, console::GridCells{}.size()> all{};
  std::transform(cells.begin(), cells.end(), all.begin(), CharInfoOf);
  SMALL_RECT area{origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + kCols - 1),
                  static_cast<SHORT>(origin_.Y + kRows - 1)};
  WriteConsoleOutputW(output_, all.data(), COORD{kCols, kRows}, COORD{0, 0}, &area);
}

void ConsoleScreen::Ring(std::uint64_t bells) {
  // All the bells go out in a single write, one character each.
  const std::wstring rung(static_cast<std::size_t>(bells), L'\a');
  DWORD written = 0;
  WriteConsoleW(output_, rung.data(), static_cast<DWORD>(rung.size()), &written, nullptr);
}

void ConsoleScreen::MoveCursor(console::Position at) {
  SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_.X + at.col - 1),
                                          static_cast<SHORT>(origin_.Y + at.row - 1)});
}

void ConsoleScreen::ShowCursor(bool visible) {
  CONSOLE_CURSOR_INFO cursor = found_cursor_;
  // A failed query leaves the size at 0, which SetConsoleCursorInfo rejects, as it takes only 1 to
  // 100.
  if (!found_cursor_.bVisible || cursor.dwSize == 0) cursor.dwSize = kUnderlineCursor;
  cursor.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(output_, &cursor);
}

// All of the game that the window shows is drawn again after a frame.
void ConsoleScreen::Draw(const console::PlainFrame& frame) {
  const std::optional<SMALL_RECT> window = WindowRect();
  if (!window) return;
  // Set only once the window is known, so that the next Reframe asks for a full redraw.
  frame_shown_ = true;
  const auto cols = static_cast<std::size_t>(frame.cols);
  const auto rows = static_cast<std::size_t>(frame.rows);
  std::vector<CHAR_INFO> cells(cols * rows, CharInfoOf(console::GridCell{}));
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

// The class has no destructor that does this, so its owner must call it.
void ConsoleScreen::Restore() {
  if (restored_) return;
  restored_ = true;
  ShowCursor(true);
  if (mode_changed_) SetConsoleMode(output_, found_mode_);
}

}  // namespace tavrin::platform
