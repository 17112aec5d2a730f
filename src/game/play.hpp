#pragma once

#include <exception>
#include <string_view>

#include "console/port/program_end.hpp"
#include "console/session/terminal_device.hpp"
#include "game/time_of_day.hpp"
#include "screens/title.hpp"
#include "store/score_file.hpp"
#include "store/score_log.hpp"

namespace tavrin::game {

// What a platform asks of the run besides its device, file and clock.
struct PlayOptions {
  screens::ResetOffer reset_offer = screens::ResetOffer::kOffered;
  // The terminal goes away with the process (a console window of the game's
  // own): after the farewell the screen stays up until one more key.
  bool hold_farewell = false;
  // A host that serves only terminals: without one on both sides the run ends
  // at once, before anything is drawn or read, with a failure that says so.
  bool require_terminal = false;
  // Where every high score set and every reset is recorded, if anywhere.
  store::ScoreLog* score_log = nullptr;
};

// Where a platform shows a failure, once the terminal is handed back.
using FailureReport = void (*)(std::string_view failure);

// The whole run of the program on a platform's terminal: the session started
// on `device` (the player may give up at the size notice), the program played
// from the title to its end with the high score in `file` and the random
// source seeded from `read_clock`, the last screen shown and the terminal
// handed back as it was found; then a failure, if any, goes to `report`. What
// is returned is for the platform to carry out: its exit status or signal.
console::ProgramEnd Play(console::TerminalDevice& device, store::ScoreFile& file,
                         ClockReading (*read_clock)(), const PlayOptions& options,
                         FailureReport report);

// The end for a terminal that could not be set up or used at all.
console::ProgramEnd TerminalFailure(const std::exception& failure);

// A failure as one line on standard error, for platforms with one.
void ReportOnStandardError(std::string_view failure);

}  // namespace tavrin::game
