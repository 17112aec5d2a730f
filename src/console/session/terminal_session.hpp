#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys/key_queue.hpp"
#include "console/keys/key_text.hpp"
#include "console/port/terminal_port.hpp"
#include "console/render/screen.hpp"
#include "console/session/byte_display.hpp"
#include "console/session/display.hpp"
#include "console/session/terminal_device.hpp"
#include "console/session/terminal_size.hpp"
#include "console/text/text.hpp"

namespace tavrin::console {

// What every terminal does the same way, whatever system it runs on: the
// screen model mirrored on a device, the keys it sends queued, and what the
// size of the terminal, a stop or an end of the process means.
//
// On a terminal smaller than the screen (both sides a terminal), a notice of
// the size needed stands in the screen's place until the terminal is large
// enough again; keys typed meanwhile wait for the program, and the screen is
// then shown exactly as it would have been. At start, the program waits on
// the notice until the terminal has grown, then starts exactly as on a
// terminal of that size (keys typed at the notice were meant for it and are
// dropped), or gives up on Q, Esc or Ctrl+C.
//
// A wait for room to write lasts as long as the terminal takes, but any event
// ends it; once the program hands the terminal back, kGiveBackPatience bounds
// it. Whichever operation finds that the program cannot go on throws the
// ProgramEnd the device reported.
class TerminalSession final : public TerminalPort {
 public:
  // How long a terminal gets to say where its cursor stands. A local terminal
  // answers within milliseconds and a remote one within a network round trip;
  // one that never answers delays the start by no more than this.
  static constexpr std::chrono::milliseconds kCursorReplyTimeout{200};
  // On the way out, how long a terminal of bytes may take to accept the last
  // ones.
  static constexpr std::chrono::milliseconds kGiveBackPatience = ByteDisplay::kGiveBackPatience;

  explicit TerminalSession(TerminalDevice& device);
  // Gives the terminal back showing what the last Present showed, unless
  // GiveBack did already.
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Waits on a terminal too small for the screen, as above, then finds where
  // the cursor stands. Nothing once the program can start; the problem as one
  // line for the user when the player gave up.
  std::optional<std::string> Start();
  // Where the terminal's cursor stood at start, within 25 x 80; (1, 1) when
  // it could not be found.
  Position StartCursor() const { return start_cursor_; }

  void Present(const Screen& screen) override;
  Text ReadKey() override;
  Text PollKey() override;
  void Pause(std::chrono::milliseconds duration) override;
  bool IsInteractive() const override;

  // Leaves the terminal as the program found it, showing `screen` with its
  // cursor (one never drawn on keeps what it showed); keys and events are no
  // longer taken. Later calls do nothing.
  void GiveBack(const Screen& screen);

 private:
  using Clock = std::chrono::steady_clock;

  Position AskCursor();
  void TakeEvents();
  void TakeEventsAndRepaint();
  void ThrowIfEnded();
  void CheckSize();
  void RecheckSizeWhileTooSmall();
  bool TooSmall() const;
  void ShowNotice();
  void LeaveNotice();
  void Show(const Screen& screen);
  void Stop();
  void Absorb(const DeviceEvents& events);
  Text TakeKey(KeyReading reading);
  TerminalDevice::Deadline WakeBy(TerminalDevice::Deadline deadline) const;

  TerminalDevice& device_;
  const DeviceFacts facts_;
  TerminalSize size_;
  std::optional<ByteDisplay> bytes_;  // for a device without a display of its own
  Display& display_;
  KeyQueue keys_;
  DeviceEvents pending_;              // taken during a write or a wait, for the next look
  std::optional<Screen> shown_;       // what the terminal shows, for repaints and the end
  bool repaint_due_ = false;          // the terminal lost what it showed
  std::optional<PlainFrame> notice_;  // stands in the screen's place
  bool given_back_ = false;
  Position start_cursor_;
};

}  // namespace tavrin::console
