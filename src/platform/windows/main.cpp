/*
 * Turns the command line into either a game on the console or a printed answer, and passes on the
 * exit status of whichever ran.
 */
#include <string_view>
#include <vector>

#include "game/command_line.hpp"
#include "platform/windows/local_clock.hpp"
#include "platform/windows/play_on_console.hpp"

int main(int argc, char** argv) {
  using namespace tavrin;
  // Skips the program's own name; the views point into argv, which outlasts them.
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // Windows' own way of asking a program for help.
  if (arguments.size() == 1 && arguments[0] == "/?") arguments[0] = "--help";
  const game::CommandLine command = game::ReadCommandLine(arguments, "README.md beside tavrin.exe");
  if (command.play) {
    return platform::PlayOnConsole(platform::ReadLocalClock, command.reset_offer);
  }
  return game::PrintAnswer(command);
}
