// The game with its clock fixed at midnight, so that every run draws the same
// secrets: the program the session benchmark plays.
#include "platform/posix/play_on_terminal.hpp"

int main() {
  return tavrin::platform::PlayOnTerminal(0.0f, tavrin::screens::ResetOffer::kOffered);
}
