/*
 * Fills closed standard descriptors first, before a later open could land on their numbers, then
 * reads the command line and either plays on the terminal or prints an answer, whose result
 * becomes the exit status.
 */
#include <string_view>
#include <vector>

#include "game/command_line.hpp"
#include "game/play.hpp"
#include "platform/posix/local_clock.hpp"
#include "platform/posix/play_on_terminal.hpp"
#include "platform/posix/standard_descriptors.hpp"
#include "platform/posix/syslog_score_log.hpp"

int main(int argc, char** argv) {
  using namespace tavrin;
  // A closed standard input then reads as an empty one, which ends the game.
  const bool no_screen = platform::FillClosedStandardDescriptors();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const game::CommandLine command = game::ReadCommandLine(arguments, "man tavrin");
  // A nonzero status is left to stand; only a command line that was read without error fails here.
  if (no_screen && command.exit_status == 0) {
    game::ReportOnStandardError("standard output is closed");
    return 1;
  }
  if (command.play) {
    platform::SyslogScoreLog score_log;
    game::PlayOptions options;
    options.reset_offer = command.reset_offer;
    options.require_terminal = command.require_terminal;
    // Options keep just a pointer, so the log is declared before them and outlives the play.
    if (command.log_scores) options.score_log = &score_log;
    return platform::PlayOnTerminal(platform::ReadLocalClock, options);
  }
  return game::PrintAnswer(command);
}
