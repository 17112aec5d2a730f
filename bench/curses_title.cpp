// The ncurses program that the session benchmark weighs the game's memory
// against: it shows a screen as the game's title shows it and waits for one
// key, as a program of ncurses' own would (initscr in the user's locale). It
// keeps to C's library, so that it loads no C++ runtime.
//
//   curses_title FILE    FILE: the 25 rows of the screen, UTF-8, one a line
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::setlocale(LC_ALL, "");
  std::FILE* rows = std::fopen(argv[1], "r");
  if (rows == nullptr) return 1;
  initscr();
  cbreak();
  noecho();
  curs_set(0);
  char row[1024];
  for (int y = 0; y < LINES && std::fgets(row, sizeof row, rows) != nullptr; ++y) {
    row[std::strcspn(row, "\n")] = '\0';
    mvaddstr(y, 0, row);
  }
  std::fclose(rows);
  refresh();
  // Waits in poll() without a time-out, as the benchmark recognises a program
  // that waits for a key.
  pollfd keyboard{STDIN_FILENO, POLLIN, 0};
  poll(&keyboard, 1, -1);
  getch();
  endwin();
  return 0;
}
