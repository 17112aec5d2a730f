#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/keys/key_queue.hpp"
#include "console/render/screen.hpp"
#include "console/session/terminal_device.hpp"
#include "console/session/terminal_size.hpp"
#include "platform/posix/fault_hand_back.hpp"
#include "platform/posix/raw_keyboard.hpp"
#include "platform/posix/screen_output.hpp"
#include "platform/posix/signal_handlers.hpp"

namespace tavrin::platform {

// The terminal the program was started in, as a device of bytes: the
// keyboard read raw from it, the screen's bytes written to it, and the
// signals that concern it taken as events. Either side may be redirected;
// then bytes go out and come in as they are.
//
// The events end the process with {0, N} for a signal N that ends it (SIGTERM,
// SIGHUP, SIGINT, SIGUSR1, ...), {0, SIGHUP} when the terminal has gone away,
// {0, SIGPIPE} when redirected output has no reader left, {1, 0} when it
// cannot be written otherwise, and {0, 0} at the end of redirected input.
// Setting the terminal up throws std::system_error when a step of it fails,
// with everything handed back.
class PosixTerminal final : public console::TerminalDevice {
 public:
  // Takes the keyboard and the screen over: raw mode and signal handlers.
  explicit PosixTerminal(int keyboard_fd = 0, int screen_fd = 1);
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  console::DeviceFacts Facts() override;
  std::optional<console::TerminalSize> Size() override;

  WriteResult Write(std::string_view bytes, Deadline deadline) override;
  // Kept for the handler of a fault, after which the session's own giving
  // back cannot run.
  void PrepareFaultHandBack(std::string_view bytes) override;

  console::DeviceEvents TakeEvents(console::KeyQueue& keys) override;
  console::DeviceEvents Await(console::KeyQueue& keys, Deadline deadline, Waiting waiting) override;
  void StopUntilContinued() override;
  void RestoreSettings() override;

 private:
  console::DeviceEvents EventsOf(const SignalHandlers::Signals& signals);
  // Takes what the keyboard has into `keys`; the end of the program when its
  // input ended or cannot be read at all.
  std::optional<console::ProgramEnd> ReadChunk(console::KeyQueue& keys);
  console::ProgramEnd EndOfInput() const;

  int keyboard_fd_;
  int screen_fd_;
  bool keyboard_is_terminal_;
  bool screen_is_terminal_;
  bool utf8_;
  // Built in this order, so that each is handed back by its own destructor
  // should a later step fail.
  RawKeyboard raw_keyboard_;
  SignalHandlers signals_;
  ScreenOutput output_;
  FaultHandBack fault_hand_back_;
};

}  // namespace tavrin::platform
