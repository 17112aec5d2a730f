#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/keys/key_queue.hpp"
#include "console/render/screen.hpp"
#include "console/session/cell_display.hpp"
#include "console/session/terminal_device.hpp"
#include "console/session/terminal_size.hpp"
#include "platform/windows/console_keyboard.hpp"
#include "platform/windows/console_screen.hpp"
#include "platform/windows/control_events.hpp"
#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// The console the program was started in, as a device: the screen model's
// cells drawn in its window, key records read from its input, its control
// events taken as events. Either side may be redirected; then bytes go out as
// a terminal's control sequences and come in as keys, as on any other system.
//
// The events end the process with {kClosedStatus} when the console is closed
// or the user logs off or the system shuts down, {0} at the end of redirected
// input, {1} when redirected output cannot be written.
class WindowsTerminal final : public console::TerminalDevice {
 public:
  // How often a window too small for the game is looked at again. A console
  // tells of a change of its buffer's size, but not of its window's alone.
  static constexpr std::chrono::milliseconds kSizeRecheck{250};
  // The status Windows gives a console program ended by its console's close.
  static constexpr int kClosedStatus = static_cast<int>(0xC000013AL);

  WindowsTerminal(HANDLE input, HANDLE output);
  WindowsTerminal(const WindowsTerminal&) = delete;
  WindowsTerminal& operator=(const WindowsTerminal&) = delete;

  console::DeviceFacts Facts() override;
  std::optional<console::TerminalSize> Size() override;

  // Redirected output is written as the handle takes it: a synchronous write
  // cannot be cut short, so the deadline is not kept there.
  WriteResult Write(std::string_view bytes, Deadline deadline) override;

  console::DeviceEvents TakeEvents(console::KeyQueue& keys) override;
  console::DeviceEvents Await(console::KeyQueue& keys, Deadline deadline, Waiting waiting) override;
  // Nothing outside the program stops a console program.
  void StopUntilContinued() override {}
  void RestoreSettings() override;

 private:
  console::DeviceEvents ReadConsoleKeys(console::KeyQueue& keys);
  console::DeviceEvents ReadBytes(console::KeyQueue& keys);

  HANDLE input_;
  HANDLE output_;
  ControlEvents control_;
  std::optional<ConsoleKeyboard> keyboard_;
  std::optional<ConsoleScreen> screen_;
  std::optional<console::CellDisplay> cells_;  // drawn on screen_
};

}  // namespace tavrin::platform
