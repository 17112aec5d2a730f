#pragma once

#include "game/time_of_day.hpp"

namespace tavrin::platform {

// The local clock, read now.
game::ClockReading ReadLocalClock();

}  // namespace tavrin::platform
