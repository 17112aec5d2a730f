/*
 * Splits the system's current time into local hour, minute, second and hundredths.
 */
#include "platform/posix/local_clock.hpp"

#include <sys/time.h>

#include <ctime>

namespace tavrin::platform {

game::ClockReading ReadLocalClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // Microseconds are cut, not rounded, to hundredths: 987654 gives 98.
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 10000)};
}

}  // namespace tavrin::platform
