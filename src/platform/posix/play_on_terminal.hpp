#pragma once

#include "game/play.hpp"
#include "game/time_of_day.hpp"

namespace tavrin::platform {

// Runs the whole program on the process's own terminal (or redirected
// standard input and output) and gives the exit status; ends the process
// itself when a termination signal asked for that. `read_clock` seeds the
// random source; `options` are the host's.
int PlayOnTerminal(game::ClockReading (*read_clock)(), const game::PlayOptions& options);

}  // namespace tavrin::platform
