#include <cstdio>
#include <string_view>
#include <vector>

#include "game/command_line.hpp"
#include "game/time_of_day.hpp"
#include "platform/posix/local_clock.hpp"
#include "platform/posix/terminal_session.hpp"

int main(int argc, char** argv) {
  using namespace tavrin;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const game::CommandLine command = game::ReadCommandLine(arguments, "man tavrin");
  if (command.play) return platform::PlayOnTerminal(game::TimeOfDay(platform::ReadLocalClock()));
  std::fputs(command.error.c_str(), stderr);
  std::fputs(command.output.c_str(), stdout);
  // A help text that could not be written is a failure too.
  if (std::fflush(stdout) != 0 && command.exit_status == 0) return 1;
  return command.exit_status;
}
