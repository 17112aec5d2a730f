#pragma once

#include <termios.h>

namespace tavrin::platform {

// The keyboard's terminal settings: the ones found at start, and the raw mode
// in which every key press arrives at once, unechoed and uninterpreted.
class RawKeyboard {
 public:
  // Records the settings of `fd`; when it is no terminal, nothing is ever changed.
  explicit RawKeyboard(int fd);

  // Switches to raw mode, derived from the recorded settings. Input typed
  // before stays queued.
  void Enter();
  // Puts back exactly the recorded settings. Does nothing unless raw mode is
  // on, so it may be called any number of times.
  void Restore();

 private:
  int fd_;
  termios original_{};
  bool recorded_ = false;
  bool raw_ = false;
};

}  // namespace tavrin::platform
