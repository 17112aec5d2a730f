#pragma once

#include <chrono>

#include "console/port/program_end.hpp"
#include "console/render/screen.hpp"
#include "console/text/text.hpp"

namespace tavrin::console {

// The seam between the console and whatever shows the screen and delivers keys:
// the terminal session on a platform's device, or a scripted terminal in tests.
class TerminalPort {
 public:
  virtual ~TerminalPort() = default;

  // Make the terminal show `screen`; called whenever the program is about to wait.
  virtual void Present(const Screen& screen) = 0;
  // The next key as one character (code 0 for keys without one); waits for it.
  // Throws ProgramEnd when no key can come any more.
  virtual Text ReadKey() = 0;
  // The oldest waiting key (two characters, 0 and the scan code, for a key
  // without a character), or the empty text when none is waiting.
  virtual Text PollKey() = 0;
  virtual void Pause(std::chrono::milliseconds duration) = 0;
  // True when both the keyboard and the screen are a terminal, not redirected.
  virtual bool IsInteractive() const = 0;
};

}  // namespace tavrin::console
