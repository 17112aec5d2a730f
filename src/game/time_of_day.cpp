#include "game/time_of_day.hpp"

namespace tavrin::game {

float TimeOfDay(const ClockReading& reading) {
  const long hundredths =
      ((60L * reading.hours + reading.minutes) * 60L + reading.seconds) * 100L + reading.hundredths;
  // The quotient in double is within half a unit of the exact value, far finer
  // than a float's step, so converting it gives the float nearest to N / 100.
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace tavrin::game
