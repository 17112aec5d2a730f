#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tavrin::console {

// How the program ended, thrown from wherever it finds that it cannot go on
// (the keyboard ran dry or went away, a termination signal arrived, a failure
// report finished) and returned by the run that catches it. Whoever carries it
// out hands the terminal back first, then writes `failure` (when not empty)
// where the user sees it, and leaves with `exit_status`, or by `signal` when
// that is set.
struct ProgramEnd : std::exception {
  ProgramEnd(int exit_status = 0, int signal = 0, std::string failure = {}, bool farewell = false)
      : exit_status(exit_status), signal(signal), failure(std::move(failure)), farewell(farewell) {}

  const char* what() const noexcept override {
    if (!failure.empty()) return failure.c_str();
    return signal != 0 ? "the program was ended by a signal" : "the program ended";
  }

  int exit_status;
  int signal;
  std::string failure;
  bool farewell;  // the player left after the farewell line
};

}  // namespace tavrin::console
