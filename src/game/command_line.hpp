#pragma once

#include <span>
#include <string>
#include <string_view>

#include "screens/title.hpp"

namespace tavrin::game {

// What the program's arguments ask for. With none it plays. The host's
// options, each at most once and in any order, change how it plays:
// --no-reset without offering the reset of the high score, --require-terminal
// only on a terminal, --log-scores with a record of every high score set or
// reset. --help and --version only print, alone, and anything else is a usage
// error. None of these touches the terminal or the high-score file.
struct CommandLine {
  bool play = true;
  screens::ResetOffer reset_offer = screens::ResetOffer::kOffered;
  bool require_terminal = false;
  bool log_scores = false;
  std::string output;  // for standard output
  std::string error;   // for standard error
  int exit_status = 0;
};

// `arguments` without the program's own name; `more_help` says where the
// platform keeps the rest of the documentation.
CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            std::string_view more_help);

// For a command line that does not play: writes its output and its error to
// the standard streams and gives the exit status.
int PrintAnswer(const CommandLine& command);

}  // namespace tavrin::game
