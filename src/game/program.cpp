/*
 * Builds the console, score store and game as locals for a single run, and turns whichever way
 * that run stops into a returned ProgramEnd.
 */
#include "game/program.hpp"

#include <exception>

#include "console/port/console.hpp"
#include "game/main_program.hpp"
#include "store/high_score_store.hpp"

namespace tavrin::game {

console::ProgramEnd RunProgram(console::Screen& screen, console::TerminalPort& port,
                               store::ScoreFile& file, float time_of_day,
                               screens::ResetOffer reset_offer, store::ScoreLog* score_log) {
  console::Console console(screen, port);
  store::HighScoreStore store(file, console, score_log);
  MainProgram program(console, store, reset_offer);
  try {
    program.Run(time_of_day);
  } catch (const console::ProgramEnd& end) {
    // An end thrown from within the run already carries its outcome, so it is passed on as it is.
    return end;
  } catch (const std::exception& failure) {
    return {1, 0, failure.what()};
  }
  return {0, 0, {}, true};
}

}  // namespace tavrin::game
