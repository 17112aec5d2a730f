#pragma once

namespace tavrin::platform {

// Runs the whole program on the process's own console (or redirected standard
// input and output) and gives the exit status. `time_of_day` seeds the random
// source.
int PlayOnConsole(float time_of_day);

}  // namespace tavrin::platform
