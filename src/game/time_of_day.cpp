#include "game/time_of_day.hpp"

#include <sys/time.h>

#include <ctime>

namespace tavrin::game {

float TimeOfDay(const ClockReading& reading) {
  const long hundredths =
      ((60L * reading.hours + reading.minutes) * 60L + reading.seconds) * 100L + reading.hundredths;
  // The quotient in double is within half a unit of the exact value, far finer
  // than a float's step, so converting it gives the float nearest to N / 100.
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

ClockReading ReadLocalClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 10000)};
}

}  // namespace tavrin::game
