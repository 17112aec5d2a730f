#pragma once

#include <chrono>

#include "console/key_queue.hpp"
#include "console/renderer.hpp"
#include "console/screen.hpp"
#include "console/terminal_port.hpp"
#include "console/text.hpp"

namespace tavrin::platform {

// The console on the page's terminal widget: an 80 x 25 terminal that speaks
// UTF-8 and sends the bytes a terminal sends for each key. The widget never
// goes away while the game runs, so no operation ends the process.
class WebTerminal final : public console::TerminalPort {
 public:
  WebTerminal();

  void Present(const console::Screen& screen) override;
  console::Text ReadKey() override;
  console::Text PollKey() override;
  void Pause(std::chrono::milliseconds duration) override;
  bool IsInteractive() const override { return true; }

  // Leaves the widget showing `screen` with its cursor, as a terminal is
  // left at the end of the program.
  void HandBack(const console::Screen& screen);

 private:
  using Clock = std::chrono::steady_clock;

  void TakeInput();

  console::Renderer renderer_;
  console::KeyQueue keys_;
};

}  // namespace tavrin::platform
