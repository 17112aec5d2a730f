// The game with its clock fixed at midnight, so that every run draws the same
// secrets as the Unix build's fixed-clock program: the program the console
// test plays.
#include "platform/windows/play_on_console.hpp"

namespace {

tavrin::game::ClockReading Midnight() {
  return {};
}

}  // namespace

int main() {
  return tavrin::platform::PlayOnConsole(Midnight, tavrin::screens::ResetOffer::kOffered);
}
