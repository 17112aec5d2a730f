#pragma once

namespace tavrin::platform {

// Runs the whole program on the process's own terminal (or redirected
// standard input and output) and gives the exit status; ends the process
// itself when a termination signal asked for that. `time_of_day` seeds the
// random source.
int PlayOnTerminal(float time_of_day);

}  // namespace tavrin::platform
