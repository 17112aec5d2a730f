#include <cstdio>
#include <exception>

#include "console/console.hpp"
#include "console/die_by_signal.hpp"
#include "console/posix_terminal.hpp"
#include "game/main_program.hpp"
#include "game/time_of_day.hpp"
#include "store/high_score_store.hpp"
#include "store/posix_score_file.hpp"

int main() {
  using namespace tavrin;

  if (const auto problem = console::PosixTerminal::SizeProblem()) {
    std::fprintf(stderr, "tavrin: %s\n", problem->c_str());
    return 1;
  }

  console::PosixTerminal terminal;
  console::Screen screen(terminal.StartCursor());
  console::Console console(screen, terminal);
  store::PosixScoreFile file;
  store::HighScoreStore store(file, console);
  game::MainProgram program(console, store);

  // Every way out hands the terminal back first, so the shell gets it as it was.
  try {
    program.Run(game::TimeOfDay(game::ReadLocalClock()));
  } catch (const console::ProcessEnd& end) {
    terminal.HandBack(screen);
    if (end.signal != 0) console::DieBySignal(end.signal);
    return end.exit_status;
  } catch (const std::exception& failure) {
    terminal.HandBack(screen);
    std::fprintf(stderr, "tavrin: %s\n", failure.what());
    return 1;
  }
  terminal.HandBack(screen);
  return 0;
}
