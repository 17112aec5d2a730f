#include "platform/windows/play_on_console.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "console/screen.hpp"
#include "console/terminal_session.hpp"
#include "game/program.hpp"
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

// One key, showing nothing; keys typed before the farewell do not count.
void AwaitOneKey(console::TerminalSession& session) {
  try {
    while (!session.PollKey().empty()) {
    }
    session.ReadKey();
  } catch (const console::ProcessEnd&) {
    // The window was closed meanwhile: nothing is left to wait for.
  }
}

}  // namespace

int PlayOnConsole(float time_of_day, screens::ResetOffer reset_offer) {
  WindowsTerminal terminal(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
  console::TerminalSession session(terminal);
  std::optional<std::string> problem;
  std::optional<int> closed;
  try {
    problem = session.Start();
  } catch (const console::ProcessEnd& end) {
    closed = end.exit_status;
  }
  if (problem || closed) {
    // Nothing written: the console gets back what it showed.
    session.GiveBack(console::Screen(session.StartCursor()));
    if (closed) return *closed;
    std::fprintf(stderr, "tavrin: %s\n", problem->c_str());
    return 1;
  }

  console::Screen screen(session.StartCursor());
  WindowsScoreFile file;
  const game::ProgramEnd end = game::RunProgram(screen, session, file, time_of_day, reset_offer);
  // After a failure report the key it asked for was that key already.
  if (end.farewell && session.IsInteractive() && AloneOnConsole()) AwaitOneKey(session);
  // Every way out gives the console back first, so the shell gets it as it was.
  session.GiveBack(screen);
  if (!end.failure.empty()) std::fprintf(stderr, "tavrin: %s\n", end.failure.c_str());
  return end.exit_status;
}

}  // namespace tavrin::platform
