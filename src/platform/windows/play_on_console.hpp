#pragma once

#include "screens/title.hpp"

namespace tavrin::platform {

// Runs the whole program on the process's own console (or redirected standard
// input and output) and gives the exit status. `time_of_day` seeds the random
// source; `reset_offer` says whether the title screen offers the reset.
int PlayOnConsole(float time_of_day, screens::ResetOffer reset_offer);

}  // namespace tavrin::platform
