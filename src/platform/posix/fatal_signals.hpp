#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <string_view>

namespace tavrin::platform {

// The signals of a fault (SEGV, BUS, FPE, ILL, ABRT, TRAP, SYS), after which
// the program cannot go on to its own hand-back. Their handler gives the
// terminal back itself, with async-signal-safe calls only: it writes the bytes
// last prepared to the screen (one write, cut short after a second on a
// terminal that takes nothing), puts back the keyboard's settings found at
// start, and ends the process by the same signal with its default action.
// Only one may exist at a time.
class FatalSignals {
 public:
  // The hand-back is a few dozen bytes; a longer one (the rest of a screen
  // that did not get out) gives way to the plain one below, as a cut one
  // could end in the middle of a control sequence.
  static constexpr std::size_t kMaxHandBack = 1024;

  // `keyboard_settings` null: the keyboard is no terminal, and nothing is put
  // back there. The plain hand-back, until the first Prepare, shows the
  // cursor and resets the character set and the attributes.
  FatalSignals(int screen_fd, int keyboard_fd, const termios* keyboard_settings);
  // Puts back the dispositions found.
  ~FatalSignals();
  FatalSignals(const FatalSignals&) = delete;
  FatalSignals& operator=(const FatalSignals&) = delete;

  // The bytes that would hand the terminal back as it stands now.
  void Prepare(std::string_view bytes);
  // The terminal has been handed back: a fault from now on leaves it alone.
  void Disarm();

 private:
  struct Previous {
    int signal;
    struct sigaction action;
  };
  static constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
  Previous previous_[std::size(kFaults)] = {};
  std::size_t installed_ = 0;
};

}  // namespace tavrin::platform
