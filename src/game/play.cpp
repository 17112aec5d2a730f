#include "game/play.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "console/render/screen.hpp"
#include "console/session/terminal_session.hpp"
#include "game/program.hpp"

namespace tavrin::game {
namespace {

// For a player who reached a host without a terminal, as `ssh host` with a
// command, or scp, does.
constexpr std::string_view kTerminalNeeded = "this game needs a terminal: connect with ssh -t";

// The farewell shown as the program leaves it, cursor and all, until one key;
// keys typed before it was shown do not count.
void HoldFarewell(console::TerminalSession& session, const console::Screen& screen) {
  console::Screen last = screen;
  last.SetCursorVisible(true);
  try {
    session.Present(last);
    while (!session.PollKey().empty()) {
    }
    session.ReadKey();
  } catch (const console::ProgramEnd&) {
    // The terminal went away meanwhile: nothing is left to wait for.
  }
}

console::ProgramEnd PlayInSession(console::TerminalSession& session, store::ScoreFile& file,
                                  ClockReading (*read_clock)(), const PlayOptions& options) {
  if (options.require_terminal && !session.IsInteractive()) {
    return {1, 0, std::string(kTerminalNeeded)};
  }
  if (const std::optional<std::string> problem = session.Start()) {
    session.GiveBack(console::Screen(session.StartCursor()));
    return {1, 0, *problem};
  }
  console::Screen screen(session.StartCursor());
  console::ProgramEnd end = RunProgram(screen, session, file, TimeOfDay(read_clock()),
                                       options.reset_offer, options.score_log);
  // After a failure report the key it asked for was that key already.
  if (end.farewell && options.hold_farewell && session.IsInteractive()) {
    HoldFarewell(session, screen);
  }
  session.GiveBack(screen);
  return end;
}

}  // namespace

console::ProgramEnd Play(console::TerminalDevice& device, store::ScoreFile& file,
                         ClockReading (*read_clock)(), const PlayOptions& options,
                         FailureReport report) {
  console::ProgramEnd end;
  try {
    // Every way out of the session gives the terminal back, so that the
    // report and whoever has the terminal next find it as it was.
    console::TerminalSession session(device);
    end = PlayInSession(session, file, read_clock, options);
  } catch (const console::ProgramEnd& stop) {
    end = stop;
  } catch (const std::exception& failure) {
    end = TerminalFailure(failure);
  }
  if (!end.failure.empty()) report(end.failure);
  return end;
}

console::ProgramEnd TerminalFailure(const std::exception& failure) {
  // Running out of descriptors is no fault of the terminal's.
  const auto* system = dynamic_cast<const std::system_error*>(&failure);
  const bool out_of_descriptors =
      system != nullptr && (system->code() == std::errc::too_many_files_open ||
                            system->code() == std::errc::too_many_files_open_in_system);
  return {1, 0,
          std::string(out_of_descriptors ? "cannot start: " : "cannot use the terminal: ") +
              failure.what()};
}

void ReportOnStandardError(std::string_view failure) {
  std::fprintf(stderr, "tavrin: %.*s\n", static_cast<int>(failure.size()), failure.data());
}

}  // namespace tavrin::game
