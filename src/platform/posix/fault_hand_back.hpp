#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

#include "platform/posix/screen_output.hpp"

namespace tavrin::platform {

// What a fault's handler (SignalHandlers) gives the terminal back with, as the
// program cannot go on to its own hand-back after a fault: the bytes last
// prepared, written to the screen as the way out writes them (waiting no more
// than a second for room), and the keyboard's settings found at start. Only
// one may exist at a time.
class FaultHandBack {
 public:
  // The hand-back is a few dozen bytes; a longer one (the rest of a screen
  // that did not get out) gives way to the plain one below, as a cut one
  // could end in the middle of a control sequence.
  static constexpr std::size_t kMaxHandBack = 1024;

  // `keyboard_settings` null: the keyboard is no terminal, and nothing is put
  // back there. The plain hand-back, until the first Prepare, shows the
  // cursor and resets the character set and the attributes. `screen` must
  // outlive this.
  FaultHandBack(const ScreenOutput& screen, int keyboard_fd, const termios* keyboard_settings);
  ~FaultHandBack();
  FaultHandBack(const FaultHandBack&) = delete;
  FaultHandBack& operator=(const FaultHandBack&) = delete;

  // The bytes that would hand the terminal back as it stands now.
  void Prepare(std::string_view bytes);
  // The terminal has been handed back: a fault from now on leaves it alone.
  void Disarm();

  // Gives the terminal back, once, unless disarmed; async-signal-safe.
  static void GiveBack();
};

}  // namespace tavrin::platform
