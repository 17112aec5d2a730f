/*
 * Measures how many bytes ncurses sends for a series of screens by letting it write to a temporary
 * file and reading back what each step added. One terminal serves the whole series, so a frame
 * depends on the screens drawn before it. The bytes of setting up and of shutting down are counted
 * apart from the frames.
 */
#include "curses_replay.hpp"

#include <curses.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "console/text/cp437.hpp"

namespace tavrin::bench {
namespace {

// The size of what has been sent so far.
std::size_t SentSoFar(std::FILE* out) {
  // fstat counts what has reached the file, so bytes still held by stdio must go out first.
  std::fflush(out);
  struct stat info {};
  if (fstat(fileno(out), &info) != 0) throw std::runtime_error("cannot measure the output file");
  return static_cast<std::size_t>(info.st_size);
}

// What has been sent since `from`.
std::string SentSince(std::FILE* out, std::size_t from) {
  const std::size_t to = SentSoFar(out);
  std::string bytes(to - from, '\0');
  // pread leaves the file offset alone, so the next output still lands at the end.
  if (pread(fileno(out), bytes.data(), bytes.size(), static_cast<off_t>(from)) !=
      static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot read the output file back");
  }
  return bytes;
}

void DrawCells(const console::Screen& screen) {
  for (int row = 1; row <= console::Screen::kRows; ++row) {
    for (int col = 1; col <= console::Screen::kCols; ++col) {
      const unsigned char code = screen.Cell(row, col);
      if (code >= 32 && code <= 126) {
        mvaddch(row - 1, col - 1, static_cast<chtype>(code));
      } else {
        const wchar_t wide[] = {static_cast<wchar_t>(console::Cp437ToUnicode(code)), L'\0'};
        cchar_t cell{};
        setcchar(&cell, wide, A_NORMAL, 0, nullptr);
        mvadd_wch(row - 1, col - 1, &cell);
      }
    }
  }
}

}  // namespace

CursesBytes ReplayThroughCurses(const std::vector<console::Screen>& screens) {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) throw std::runtime_error("no C.UTF-8 locale");
  // The output is a file with no window size to ask for, so newterm takes the size from these
  // variables.
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  if (out == nullptr || in == nullptr) throw std::runtime_error("cannot open the replay files");
  SCREEN* terminal = newterm("xterm-256color", out, in);
  if (terminal == nullptr) throw std::runtime_error("ncurses knows no xterm-256color");
  set_term(terminal);

  CursesBytes bytes;
  bytes.start = SentSoFar(out);
  // Matches neither 0 nor 1, so the first screen sets the cursor whatever its state.
  int cursor_shown = -1;
  std::uint64_t beeps = 0;
  for (const console::Screen& screen : screens) {
    const std::size_t before = SentSoFar(out);
    DrawCells(screen);
    const int show = screen.CursorVisible() ? 1 : 0;
    if (show != cursor_shown) {
      curs_set(show);
      cursor_shown = show;
    }
    // A hidden cursor may be left wherever the drawing ends.
    leaveok(stdscr, show == 0);
    const console::Position cursor = screen.Cursor();
    // A cursor past the last column, say 81, is put in column 80, which curses counts as 79.
    move(cursor.row - 1, std::min(cursor.col, console::Screen::kCols) - 1);
    // BeepCount is a running total: after 2, a count of 3 rings once.
    for (; beeps < screen.BeepCount(); ++beeps) beep();
    refresh();
    bytes.frames.push_back(SentSince(out, before));
  }
  const std::size_t before_end = SentSoFar(out);
  endwin();
  bytes.end = SentSoFar(out) - before_end;
  delscreen(terminal);
  std::fclose(out);
  std::fclose(in);
  return bytes;
}

}  // namespace tavrin::bench
