#include "game/time_of_day.hpp"
#include "platform/posix/local_clock.hpp"
#include "platform/posix/terminal_session.hpp"

int main() {
  using namespace tavrin;
  return platform::PlayOnTerminal(game::TimeOfDay(platform::ReadLocalClock()));
}
