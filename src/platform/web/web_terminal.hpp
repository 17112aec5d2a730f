#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/keys/key_queue.hpp"
#include "console/render/screen.hpp"
#include "console/session/terminal_device.hpp"
#include "console/session/terminal_size.hpp"

namespace tavrin::platform {

// The page's terminal widget as a device of bytes: an 80 x 25 terminal that
// speaks UTF-8, never changes its size and sends the bytes a terminal sends
// for each key. The widget never goes away while the game runs, so nothing
// ends the process and no write waits.
class WebTerminal final : public console::TerminalDevice {
 public:
  // The page starts every session on a cleared widget.
  console::DeviceFacts Facts() override {
    console::DeviceFacts facts;
    facts.keyboard_is_terminal = true;
    facts.screen_is_terminal = true;
    facts.known_cursor = console::Position{};
    return facts;
  }
  std::optional<console::TerminalSize> Size() override {
    return console::TerminalSize{console::Screen::kRows, console::Screen::kCols};
  }

  WriteResult Write(std::string_view bytes, Deadline deadline) override;

  console::DeviceEvents TakeEvents(console::KeyQueue&) override { return {}; }
  console::DeviceEvents Await(console::KeyQueue& keys, Deadline deadline, Waiting waiting) override;
  void StopUntilContinued() override {}
  void RestoreSettings() override {}
};

}  // namespace tavrin::platform
