#include <cstdio>
#include <string_view>
#include <vector>

#include "game/command_line.hpp"
#include "platform/posix/local_clock.hpp"
#include "platform/posix/play_on_terminal.hpp"
#include "platform/posix/standard_descriptors.hpp"

int main(int argc, char** argv) {
  using namespace tavrin;
  // A closed standard input then reads as an empty one, which ends the game.
  const bool no_screen = platform::FillClosedStandardDescriptors();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const game::CommandLine command = game::ReadCommandLine(arguments, "man tavrin");
  if (no_screen && command.exit_status == 0) {
    std::fputs("tavrin: standard output is closed\n", stderr);
    return 1;
  }
  if (command.play) {
    return platform::PlayOnTerminal(platform::ReadLocalClock, command.reset_offer);
  }
  return game::PrintAnswer(command);
}
