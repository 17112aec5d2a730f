#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "console/key_queue.hpp"
#include "console/renderer.hpp"
#include "console/screen.hpp"
#include "console/terminal_port.hpp"
#include "console/text.hpp"
#include "platform/windows/console_keyboard.hpp"
#include "platform/windows/console_screen.hpp"
#include "platform/windows/control_events.hpp"
#include "platform/windows/windows_api.hpp"

namespace tavrin::platform {

// The console on Windows: the screen model mirrored in the console window the
// program was started in, and key records read from its input. Either side may
// be redirected; then bytes go out as a terminal's control sequences and come
// in as keys, as on any other system.
//
// Whichever operation notices that the program cannot go on throws ProcessEnd:
// {kClosedStatus} when the console is closed or the user logs off or the
// system shuts down, {0} at the end of redirected input, {1} when redirected
// output cannot be written.
class WindowsTerminal final : public console::TerminalPort {
 public:
  // How often a window too small for the game is looked at again. A console
  // tells of a change of its buffer's size, but not of its window's alone.
  static constexpr DWORD kSizeRecheckMs = 250;
  // The status Windows gives a console program ended by its console's close.
  static constexpr int kClosedStatus = static_cast<int>(0xC000013AL);

  WindowsTerminal(HANDLE input, HANDLE output);
  // Hands back what the last Present showed, unless HandBack did already.
  ~WindowsTerminal() override;
  WindowsTerminal(const WindowsTerminal&) = delete;
  WindowsTerminal& operator=(const WindowsTerminal&) = delete;

  // In a window too small for the game, shows the notice and waits for the
  // window to grow. Nothing once there is room (at once when the output is
  // redirected); the problem as one line when the player gave up with Q, Esc
  // or Ctrl+C, or when the keyboard is redirected and cannot wait. Throws
  // ProcessEnd when the console is closed meanwhile.
  std::optional<std::string> AwaitRoom();
  // Where the console's cursor stood at start, within 25 x 80.
  console::Position StartCursor() const;

  void Present(const console::Screen& screen) override;
  console::Text ReadKey() override;
  console::Text PollKey() override;
  void Pause(std::chrono::milliseconds duration) override;
  bool IsInteractive() const override { return keyboard_is_console_ && screen_is_console_; }

  // Leaves the console as the program found it, showing `screen` with its
  // cursor. Later calls do nothing.
  void HandBack(const console::Screen& screen);

 private:
  void Attend();
  void AwaitKey();
  void AwaitEvents(DWORD timeout_ms);
  void ReadConsoleKeys();
  void ReadBytes();
  void Send(const std::string& bytes);

  HANDLE input_;
  HANDLE output_;
  bool keyboard_is_console_;
  bool screen_is_console_;
  ControlEvents control_;
  std::optional<ConsoleKeyboard> keyboard_;
  std::optional<ConsoleScreen> screen_;
  std::optional<console::Renderer> renderer_;  // for redirected output
  // Keys come as the console's key events, or as bytes taken as they are:
  // none goes through the decoder, so its character set does not matter.
  console::KeyQueue keys_{true};
  std::optional<console::Screen> shown_;  // for repaints and the end
  bool handed_back_ = false;
};

}  // namespace tavrin::platform
