#include "platform/posix/play_on_terminal.hpp"

#include <exception>

#include "platform/posix/die_by_signal.hpp"
#include "platform/posix/posix_score_file.hpp"
#include "platform/posix/posix_terminal.hpp"

namespace tavrin::platform {

int PlayOnTerminal(game::ClockReading (*read_clock)(), const game::PlayOptions& options) {
  console::ProgramEnd end;
  try {
    PosixTerminal terminal;
    PosixScoreFile file;
    end = game::Play(terminal, file, read_clock, options, game::ReportOnStandardError);
  } catch (const std::exception& failure) {
    // The terminal could not be taken over; setting it up gave back what it took.
    end = game::TerminalFailure(failure);
    game::ReportOnStandardError(end.failure);
  }
  if (end.signal != 0) DieBySignal(end.signal);
  return end.exit_status;
}

}  // namespace tavrin::platform
