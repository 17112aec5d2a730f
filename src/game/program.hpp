#pragma once

#include <string>

#include "console/screen.hpp"
#include "console/terminal_port.hpp"
#include "screens/title.hpp"
#include "store/score_file.hpp"

namespace tavrin::game {

// How the program ended, for the platform to carry out once it has handed the
// terminal back: leave with `exit_status`, or die of `signal` when it is set,
// after writing `failure` (when not empty) where the user sees it.
struct ProgramEnd {
  int exit_status = 0;
  int signal = 0;
  std::string failure;
  bool farewell = false;  // the player left after the farewell line
};

// Plays from the title screen to the farewell on `screen`, shown through
// `port`, with the high score kept in `file`. `time_of_day` seeds the random
// source; `reset_offer` says whether the title screen offers the reset.
ProgramEnd RunProgram(console::Screen& screen, console::TerminalPort& port, store::ScoreFile& file,
                      float time_of_day, screens::ResetOffer reset_offer);

}  // namespace tavrin::game
