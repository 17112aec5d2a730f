#include <string_view>
#include <vector>

#include "game/command_line.hpp"
#include "game/time_of_day.hpp"
#include "platform/posix/local_clock.hpp"
#include "platform/posix/play_on_terminal.hpp"

int main(int argc, char** argv) {
  using namespace tavrin;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const game::CommandLine command = game::ReadCommandLine(arguments, "man tavrin");
  if (command.play) {
    return platform::PlayOnTerminal(game::TimeOfDay(platform::ReadLocalClock()),
                                    command.reset_offer);
  }
  return game::PrintAnswer(command);
}
