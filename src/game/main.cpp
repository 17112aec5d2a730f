/*
 * Seeds a terminal game with the local time of day and exits with its status.
 */
#include "game/terminal_session.hpp"
#include "game/time_of_day.hpp"

int main() {
  using namespace tavrin::game;
  return PlayOnTerminal(TimeOfDay(ReadLocalClock()));
}
