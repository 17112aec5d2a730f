#include "platform/posix/terminal_session.hpp"

#include <cstdio>

#include "console/screen.hpp"
#include "game/program.hpp"
#include "platform/posix/die_by_signal.hpp"
#include "platform/posix/posix_score_file.hpp"
#include "platform/posix/posix_terminal.hpp"

namespace tavrin::platform {

int PlayOnTerminal(float time_of_day) {
  if (const auto problem = PosixTerminal::SizeProblem()) {
    std::fprintf(stderr, "tavrin: %s\n", problem->c_str());
    return 1;
  }

  PosixTerminal terminal;
  console::Screen screen(terminal.StartCursor());
  PosixScoreFile file;
  const game::ProgramEnd end = game::RunProgram(screen, terminal, file, time_of_day);
  // Every way out hands the terminal back first, so the shell gets it as it was.
  terminal.HandBack(screen);
  if (!end.failure.empty()) std::fprintf(stderr, "tavrin: %s\n", end.failure.c_str());
  if (end.signal != 0) DieBySignal(end.signal);
  return end.exit_status;
}

}  // namespace tavrin::platform
