#pragma once

#include "screens/title.hpp"

namespace tavrin::platform {

// Runs the whole program on the process's own terminal (or redirected
// standard input and output) and gives the exit status; ends the process
// itself when a termination signal asked for that. `time_of_day` seeds the
// random source; `reset_offer` says whether the title screen offers the reset.
int PlayOnTerminal(float time_of_day, screens::ResetOffer reset_offer);

}  // namespace tavrin::platform
