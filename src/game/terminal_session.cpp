/*
 * Runs the game on the real terminal and turns its end into an exit status. The objects are built
 * in order of need, terminal first, as the screen starts from its cursor and the console and store
 * build on those.
 */
#include "game/terminal_session.hpp"

#include <cstdio>
#include <exception>

#include "console/console.hpp"
#include "console/die_by_signal.hpp"
#include "console/posix_terminal.hpp"
#include "game/main_program.hpp"
#include "store/high_score_store.hpp"
#include "store/posix_score_file.hpp"

namespace tavrin::game {

int PlayOnTerminal(float time_of_day) {
  // Checked before the terminal object exists, so this exit has nothing to hand back.
  if (const auto problem = console::PosixTerminal::SizeProblem()) {
    std::fprintf(stderr, "tavrin: %s\n", problem->c_str());
    return 1;
  }

  console::PosixTerminal terminal;
  console::Screen screen(terminal.StartCursor());
  console::Console console(screen, terminal);
  store::PosixScoreFile file;
  store::HighScoreStore store(file, console);
  MainProgram program(console, store);

  // Every way out hands the terminal back first, so the shell gets it as it was.
  try {
    program.Run(time_of_day);
  } catch (const console::ProcessEnd& end) {
    // Must come before the signal, since a process that dies of one runs no destructors.
    terminal.HandBack(screen);
    if (end.signal != 0) console::DieBySignal(end.signal);
    return end.exit_status;
  } catch (const std::exception& failure) {
    terminal.HandBack(screen);
    // Printed after the hand-back, so that the message lands on the restored terminal.
    std::fprintf(stderr, "tavrin: %s\n", failure.what());
    return 1;
  }
  terminal.HandBack(screen);
  return 0;
}

}  // namespace tavrin::game
