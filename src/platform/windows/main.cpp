#include "game/time_of_day.hpp"
#include "platform/windows/console_session.hpp"
#include "platform/windows/local_clock.hpp"

int main() {
  using namespace tavrin;
  return platform::PlayOnConsole(game::TimeOfDay(platform::ReadLocalClock()));
}
