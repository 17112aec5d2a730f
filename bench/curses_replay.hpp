#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/render/screen.hpp"

namespace tavrin::bench {

// The bytes ncurses sends to show a sequence of screens on an 80 x 25
// xterm-256color in a UTF-8 locale.
struct CursesBytes {
  std::size_t start = 0;            // newterm, before the first screen
  std::vector<std::string> frames;  // drawing and refresh of each screen
  std::size_t end = 0;              // endwin
};

// Draws each screen in full into stdscr (line drawing as wide characters),
// places and shows or hides the cursor as the screen has it, rings the bell as
// often as the screen did since the one before, and refreshes once per screen.
CursesBytes ReplayThroughCurses(const std::vector<console::Screen>& screens);

}  // namespace tavrin::bench
