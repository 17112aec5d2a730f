#pragma once

#include "game/time_of_day.hpp"

namespace tavrin::platform {

// The local time of day now, from the system clock.
game::ClockReading ReadLocalClock();

}  // namespace tavrin::platform
