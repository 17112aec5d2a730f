#pragma once

#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// The console's control events, taken over for as long as this lives: Ctrl+C
// and Ctrl+Break never interrupt the process, each is counted as a key, and the close of the
// console, a logoff or a shutdown asks the program to hand the console back and end. Only one may
// exist at a time.
class ControlEvents {
 public:
  // How long Windows is kept waiting while the program hands the console
  // back; it ends a process itself after five seconds.
  static constexpr DWORD kHandBackTimeoutMs = 3000;

  ControlEvents();
  ~ControlEvents();
  ControlEvents(const ControlEvents&) = delete;
  ControlEvents& operator=(const ControlEvents&) = delete;

  // Set whenever an event arrives; a wait on it together with the keyboard
  // wakes for either.
  HANDLE WakeHandle() const;
  // Clears the wake-up; the counts below are read after it.
  void Acknowledge();
  // Ctrl+C presses that came as events, and Ctrl+Break presses, since the
  // last call.
  unsigned TakeInterrupts();
  unsigned TakeBreaks();
  bool Closing() const;
};

}  // namespace tavrin::platform
