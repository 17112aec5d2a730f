/*
 * Draws game screens on a real Windows console buffer and reads the cells back to see what landed
 * there. Each test makes a ConsoleBuffer, hands its handle to a ConsoleScreen and lets a
 * CellDisplay carry a console::Screen onto that surface. Text put on the Screen reaches the buffer
 * when the display shows it. What the buffer is to hold beforehand goes in before the
 * ConsoleScreen is made, so that it counts as found.
 */
#include "platform/windows/console_screen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/render/screen.hpp"
#include "console/session/cell_display.hpp"
#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {
namespace {

constexpr int kRows = console::Screen::kRows;
constexpr int kCols = console::Screen::kCols;
constexpr WORD kGrey = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
// Differs from kGrey in foreground and background, so a cell's colour tells found text from text
// the game drew.
constexpr WORD kYellowOnBlue =
    FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE;

// A screen buffer of the console of its own, 80 x 25, that the program
// draws on as on the one it was started in.
class ConsoleBuffer {
 public:
  // On failure the handle stays INVALID_HANDLE_VALUE, so a test must assert on Handle() before it
  // draws.
  ConsoleBuffer() {
    if (GetConsoleWindow() == nullptr) AllocConsole();
    handle_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return;
    SetConsoleScreenBufferSize(handle_, COORD{kCols, kRows});
    // The edges are inclusive: 80 columns run from 0 to 79 and 25 rows from 0 to 24.
    SMALL_RECT window{0, 0, kCols - 1, kRows - 1};
    SetConsoleWindowInfo(handle_, TRUE, &window);
  }
  ~ConsoleBuffer() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  HANDLE Handle() const { return handle_; }

  // Rows and columns count from 1 as on console::Screen, the console's from 0: row 2, column 1
  // becomes Y 1, X 0. Nothing wraps, so the text must fit in its row.
  void Put(int row, int col, const std::wstring& text, WORD colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      CHAR_INFO cell{};
      cell.Char.UnicodeChar = text[i];
      cell.Attributes = colour;
      SMALL_RECT target{
          static_cast<SHORT>(col - 1 + static_cast<int>(i)), static_cast<SHORT>(row - 1),
          static_cast<SHORT>(col - 1 + static_cast<int>(i)), static_cast<SHORT>(row - 1)};
      WriteConsoleOutputW(handle_, &cell, COORD{1, 1}, COORD{0, 0}, &target);
    }
  }
  CHAR_INFO At(int row, int col) const {
    CHAR_INFO cell{};
    SMALL_RECT source{static_cast<SHORT>(col - 1), static_cast<SHORT>(row - 1),
                      static_cast<SHORT>(col - 1), static_cast<SHORT>(row - 1)};
    ReadConsoleOutputW(handle_, &cell, COORD{1, 1}, COORD{0, 0}, &source);
    return cell;
  }
  // Blanks are kept, so an expected string must be padded to the full width.
  std::wstring Text(int row, int col, int width) const {
    std::wstring text;
    for (int i = 0; i < width; ++i) text += At(row, col + i).Char.UnicodeChar;
    return text;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

TEST(ConsoleScreen, DrawsTheRunsItIsGivenAndKeepsWhatItFoundElsewhere) {
  ConsoleBuffer buffer;
  ASSERT_NE(buffer.Handle(), INVALID_HANDLE_VALUE);
  buffer.Put(2, 1, L"found text", kYellowOnBlue);
  buffer.Put(25, 1, L"bottom", kYellowOnBlue);
  ConsoleScreen surface(buffer.Handle());
  console::CellDisplay display(surface, surface.Found());

  console::Screen screen;
  screen.MoveCursor(2, 7);
  // Covers columns 7 to 10, the word "text", and leaves "found " in columns 1 to 6.
  screen.PutText("TEXT");
  screen.SetCursorVisible(true);
  display.Show(screen);
  EXPECT_EQ(buffer.Text(2, 1, 10), L"found TEXT");
  EXPECT_EQ(buffer.At(2, 1).Attributes, kYellowOnBlue) << "a cell never written keeps its colour";
  EXPECT_EQ(buffer.At(2, 7).Attributes, kGrey);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(buffer.Handle(), &info));
  // The cursor stands after TEXT, at row 2, column 11, which the console counts as Y 1, X 10.
  EXPECT_EQ(info.dwCursorPosition.X, 10);
  EXPECT_EQ(info.dwCursorPosition.Y, 1);

  // Two lines scrolled: what was found moves up with them, the last row stays.
  screen.MoveCursor(24, 1);
  screen.PutLine("one");
  screen.PutLine("two");
  display.Show(screen);
  // The found text was on row 2, so two scrolls take it off the top, and the blank row 3 is now
  // row 1.
  EXPECT_EQ(buffer.Text(1, 1, 10), L"          ");
  EXPECT_EQ(buffer.Text(22, 1, 3), L"one");
  EXPECT_EQ(buffer.Text(23, 1, 3), L"two");
  EXPECT_EQ(buffer.Text(25, 1, 6), L"bottom");
  EXPECT_EQ(buffer.At(25, 1).Attributes, kYellowOnBlue);
}

TEST(ConsoleScreen, ANoticeStandsInTheCornerUntilTheGameIsDrawnWholeAgain) {
  ConsoleBuffer buffer;
  ASSERT_NE(buffer.Handle(), INVALID_HANDLE_VALUE);
  ConsoleScreen surface(buffer.Handle());
  console::CellDisplay display(surface, surface.Found());
  console::Screen screen;
  screen.PutText("the game");
  display.Show(screen);
  display.ShowNotice(console::PlainFrame{2, 20, {"too small"}});
  EXPECT_EQ(buffer.Text(1, 1, 12), L"too small   ");
  display.LeaveNotice();
  display.Show(screen);
  // The screen has not changed since the first Show, yet its text must replace the notice, and
  // column 9, the last letter of "too small", must turn blank.
  EXPECT_EQ(buffer.Text(1, 1, 12), L"the game    ");
  surface.Restore();
  CONSOLE_CURSOR_INFO cursor{};
  ASSERT_TRUE(GetConsoleCursorInfo(buffer.Handle(), &cursor));
  EXPECT_TRUE(cursor.bVisible) << "given back visible";
}

}  // namespace
}  // namespace tavrin::platform
