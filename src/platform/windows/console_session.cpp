#include "platform/windows/console_session.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "console/screen.hpp"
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
void AwaitOneKey(WindowsTerminal& terminal) {
  try {
    while (!terminal.PollKey().empty()) {
    }
    terminal.ReadKey();
  } catch (const console::ProcessEnd&) {
    // The window was closed meanwhile: nothing is left to wait for.
  }
}

}  // namespace

int PlayOnConsole(float time_of_day) {
  WindowsTerminal terminal(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
  std::optional<std::string> problem;
  std::optional<int> closed;
  try {
    problem = terminal.AwaitRoom();
  } catch (const console::ProcessEnd& end) {
    closed = end.exit_status;
  }
  if (problem || closed) {
    // Nothing written: the console gets back what it showed before the notice.
    console::Screen untouched(terminal.StartCursor());
    terminal.HandBack(untouched);
    if (closed) return *closed;
    std::fprintf(stderr, "tavrin: %s\n", problem->c_str());
    return 1;
  }

  console::Screen screen(terminal.StartCursor());
  WindowsScoreFile file;
  const game::ProgramEnd end = game::RunProgram(screen, terminal, file, time_of_day);
  // After a failure report the key it asked for was that key already.
  if (end.farewell && terminal.IsInteractive() && AloneOnConsole()) AwaitOneKey(terminal);
  // Every way out hands the console back first, so the shell gets it as it was.
  terminal.HandBack(screen);
  if (!end.failure.empty()) std::fprintf(stderr, "tavrin: %s\n", end.failure.c_str());
  return end.exit_status;
}

}  // namespace tavrin::platform
