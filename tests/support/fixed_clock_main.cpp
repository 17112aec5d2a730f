// The game with its clock fixed at midnight, so that every run draws the same
// secrets: the terminal program that the browser tests, the Windows console
// test and the session benchmark compare their screens with.
#include "platform/posix/play_on_terminal.hpp"

namespace {

tavrin::game::ClockReading Midnight() {
  return {};
}

}  // namespace

int main() {
  return tavrin::platform::PlayOnTerminal(Midnight, {});
}
