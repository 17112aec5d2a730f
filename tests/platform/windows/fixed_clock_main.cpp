// The game with its clock fixed at midnight, so that every run draws the same
// secrets as the Unix build's fixed-clock program: the program the console
// test plays.
#include "platform/windows/play_on_console.hpp"

int main() {
  return tavrin::platform::PlayOnConsole(0.0f, tavrin::screens::ResetOffer::kOffered);
}
