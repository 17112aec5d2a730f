#include "platform/windows/play_on_console.hpp"

#include "game/play.hpp"
#include "platform/windows/windows_score_file.hpp"
#include "platform/windows/windows_terminal.hpp"

namespace tavrin::platform {
namespace {

// Started by a double click, the game has a console of its own, which closes
// with the process and takes the farewell with it.
bool AloneOnConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace

int PlayOnConsole(game::ClockReading (*read_clock)(), screens::ResetOffer reset_offer) {
  WindowsTerminal terminal(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
  WindowsScoreFile file;
  const game::PlayOptions options{reset_offer, AloneOnConsole()};
  return game::Play(terminal, file, read_clock, options, game::ReportOnStandardError).exit_status;
}

}  // namespace tavrin::platform
