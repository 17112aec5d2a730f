#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

#include "console/key_decoder.hpp"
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
  // How many keys can be typed ahead; further keys are lost.
  static constexpr std::size_t kTypeAhead = 4096;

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
  void ExpireEscapeIfDue();
  std::optional<console::Key> NextKey();

  console::Renderer renderer_;
  console::KeyDecoder decoder_;
  std::deque<console::Key> keys_;
  Clock::time_point last_byte_at_{};
};

}  // namespace tavrin::platform
