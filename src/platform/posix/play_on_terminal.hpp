#pragma once

#include "game/time_of_day.hpp"
#include "screens/title.hpp"

namespace tavrin::platform {

// Runs the whole program on the process's own terminal (or redirected
// standard input and output) and gives the exit status; ends the process
// itself when a termination signal asked for that. `read_clock` seeds the
// random source; `reset_offer` says whether the title screen offers the reset.
int PlayOnTerminal(game::ClockReading (*read_clock)(), screens::ResetOffer reset_offer);

}  // namespace tavrin::platform
