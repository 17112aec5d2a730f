/*
 * Reads the system's local time once and cuts milliseconds to hundredths: 987 becomes 98.
 */
#include "platform/windows/local_clock.hpp"

#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

game::ClockReading ReadLocalClock() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

}  // namespace tavrin::platform
