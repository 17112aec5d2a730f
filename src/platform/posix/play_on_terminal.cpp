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

// The session, with the bytes that give the terminal back kept ready after
// every screen for a fault, which ends the process before the session can.
class FaultReadyPort final : public console::TerminalPort {
 public:
  FaultReadyPort(console::TerminalSession& session, PosixTerminal& terminal)
      : session_(session), terminal_(terminal) {}

  void Present(const console::Screen& screen) override {
    session_.Present(screen);
    terminal_.PrepareFaultHandBack(session_.GiveBackBytes());
  }
  console::Text ReadKey() override { return session_.ReadKey(); }
  console::Text PollKey() override { return session_.PollKey(); }
  void Pause(std::chrono::milliseconds duration) override { session_.Pause(duration); }
  bool IsInteractive() const override { return session_.IsInteractive(); }

 private:
  console::TerminalSession& session_;
  PosixTerminal& terminal_;
};

// Runs the program once the terminal is set up; the terminal is given back
// by the session's destructor on any way out that skips the explicit one.
game::ProgramEnd Play(console::TerminalSession& session, PosixTerminal& terminal, float time_of_day,
                      screens::ResetOffer reset_offer) {
  if (const std::optional<std::string> problem = session.Start()) {
    session.GiveBack(console::Screen{});
    return {1, 0, *problem};
  }
  console::Screen screen(session.StartCursor());
  PosixScoreFile file;
  FaultReadyPort port(session, terminal);
  game::ProgramEnd end = game::RunProgram(screen, port, file, time_of_day, reset_offer);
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
    end = Play(session, terminal, time_of_day, reset_offer);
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
