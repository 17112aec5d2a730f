#pragma once

#include "console/port/terminal_port.hpp"
#include "console/render/screen.hpp"
#include "screens/title.hpp"
#include "store/score_file.hpp"
#include "store/score_log.hpp"

namespace tavrin::game {

// Plays from the title screen to the farewell on `screen`, shown through
// `port`, with the high score kept in `file`. `time_of_day` seeds the random
// source; `reset_offer` says whether the title screen offers the reset; every
// high score set and reset goes to `score_log`, when there is one.
console::ProgramEnd RunProgram(console::Screen& screen, console::TerminalPort& port,
                               store::ScoreFile& file, float time_of_day,
                               screens::ResetOffer reset_offer,
                               store::ScoreLog* score_log = nullptr);

}  // namespace tavrin::game
