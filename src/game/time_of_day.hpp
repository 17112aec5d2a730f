#pragma once

namespace tavrin::game {

struct ClockReading {
  int hours = 0;  // 0-23
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;  // 0-99
};

// Seconds since midnight with two decimals, as far as a float holds them.
float TimeOfDay(const ClockReading& reading);

}  // namespace tavrin::game
