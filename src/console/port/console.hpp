#pragma once

#include <chrono>

#include "console/port/terminal_port.hpp"
#include "console/render/screen.hpp"
#include "console/text/text.hpp"

namespace tavrin::console {

// The operations every screen and dialog of the program uses: writes go to the
// screen model, and the terminal is brought up to date just before each wait.
class Console {
 public:
  Console(Screen& screen, TerminalPort& port) : screen_(screen), port_(port) {}

  void MoveCursor(int row, int col) { screen_.MoveCursor(row, col); }
  void SetCursorVisible(bool visible) { screen_.SetCursorVisible(visible); }
  void ClearScreen() { screen_.ClearScreen(); }
  void PutText(const Text& text) { screen_.PutText(text); }
  void PutLine(const Text& text) { screen_.PutLine(text); }
  void PutNumber(float value) { screen_.PutNumber(value); }
  // The screens' usual write: place the cursor, then one line.
  void PutLineAt(int row, int col, const Text& text) {
    screen_.MoveCursor(row, col);
    screen_.PutLine(text);
  }
  void Beep() { screen_.Beep(); }

  Text ReadKey() {
    port_.Present(screen_);
    return port_.ReadKey();
  }
  Text PollKey() {
    port_.Present(screen_);
    return port_.PollKey();
  }
  void Pause(std::chrono::milliseconds duration) {
    port_.Present(screen_);
    port_.Pause(duration);
  }
  bool IsInteractive() const { return port_.IsInteractive(); }

 private:
  Screen& screen_;
  TerminalPort& port_;
};

}  // namespace tavrin::console
