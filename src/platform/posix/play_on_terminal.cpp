#include "platform/posix/play_on_terminal.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "console/screen.hpp"
#include "console/terminal_session.hpp"
#include "game/program.hpp"
#include "platform/posix/die_by_signal.hpp"
#include "platform/posix/posix_score_file.hpp"
#include "platform/posix/posix_terminal.hpp"

namespace tavrin::platform {
namespace {

// Runs the program once the terminal is set up; the terminal is given back
// by the session's destructor on any way out that skips the explicit one.
game::ProgramEnd Play(console::TerminalSession& session, float time_of_day,
                      screens::ResetOffer reset_offer) {
  if (const std::optional<std::string> problem = session.Start()) {
    session.GiveBack(console::Screen{});
    return {1, 0, *problem};
  }
  console::Screen screen(session.StartCursor());
  PosixScoreFile file;
  game::ProgramEnd end = game::RunProgram(screen, session, file, time_of_day, reset_offer);
  // Every way out gives the terminal back first, so the shell gets it as it was.
  session.GiveBack(screen);
  return end;
}

}  // namespace

int PlayOnTerminal(float time_of_day, screens::ResetOffer reset_offer) {
  game::ProgramEnd end;
  try {
    PosixTerminal terminal;
    console::TerminalSession session(terminal);
    end = Play(session, time_of_day, reset_offer);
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
