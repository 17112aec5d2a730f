#pragma once

#include <termios.h>

namespace tavrin::platform {

// The keyboard's terminal settings: the ones found at start, and the raw mode
// in which every key press arrives at once, unechoed and uninterpreted.
// Whatever way its owner is left, the settings found are put back.
class RawKeyboard {
 public:
  // Records the settings of `fd`; when it is no terminal, nothing is ever
  // changed. Throws std::system_error when a terminal's settings cannot be read.
  explicit RawKeyboard(int fd);
  ~RawKeyboard();
  RawKeyboard(const RawKeyboard&) = delete;
  RawKeyboard& operator=(const RawKeyboard&) = delete;

  // Switches to raw mode, derived from the recorded settings. Input typed
  // before stays queued. Throws std::system_error when the terminal refuses.
  void Enter();
  // Puts back exactly the recorded settings, at once. Does nothing unless raw
  // mode is on, so it may be called any number of times. False, with errno
  // telling why, when the terminal refused them (it is not asked again).
  bool Restore();
  // The settings found at start; null when the keyboard is no terminal.
  const termios* Original() const { return recorded_ ? &original_ : nullptr; }

 private:
  int fd_;
  termios original_{};
  bool recorded_ = false;
  bool raw_ = false;
};

}  // namespace tavrin::platform
