#include "platform/posix/terminal_session.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>

#include "console/screen.hpp"
#include "console/size_notice.hpp"
#include "game/program.hpp"
#include "platform/posix/die_by_signal.hpp"
#include "platform/posix/posix_score_file.hpp"
#include "platform/posix/posix_terminal.hpp"

namespace tavrin::platform {
namespace {

// Runs the program once the terminal is set up; the terminal is handed back
// by its destructor on any way out that skips the explicit hand-back.
game::ProgramEnd Play(PosixTerminal& terminal, float time_of_day) {
  if (!terminal.AwaitRoom()) {
    terminal.HandBack(console::Screen{});
    return {1, 0, console::SizeProblem(terminal.Size())};
  }
  console::Screen screen(terminal.StartCursor());
  PosixScoreFile file;
  const game::ProgramEnd end = game::RunProgram(screen, terminal, file, time_of_day);
  // Every way out hands the terminal back first, so the shell gets it as it was.
  terminal.HandBack(screen);
  return end;
}

}  // namespace

int PlayOnTerminal(float time_of_day) {
  game::ProgramEnd end;
  try {
    PosixTerminal terminal;
    end = Play(terminal, time_of_day);
  } catch (const console::ProcessEnd& stop) {
    end = {stop.exit_status, stop.signal, {}};
  } catch (const std::system_error& failure) {
    // Running out of descriptors is no fault of the terminal's.
    const bool out_of_descriptors = failure.code() == std::errc::too_many_files_open ||
                                    failure.code() == std::errc::too_many_files_open_in_system;
    end = {1, 0,
           std::string(out_of_descriptors ? "cannot start: " : "cannot use the terminal: ") +
               failure.what()};
  } catch (const std::exception& failure) {
    end = {1, 0, std::string("cannot use the terminal: ") + failure.what()};
  }
  if (!end.failure.empty()) std::fprintf(stderr, "tavrin: %s\n", end.failure.c_str());
  if (end.signal != 0) DieBySignal(end.signal);
  return end.exit_status;
}

}  // namespace tavrin::platform
