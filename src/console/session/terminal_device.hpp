#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/keys/key_queue.hpp"
#include "console/render/screen.hpp"
#include "console/session/device_events.hpp"
#include "console/session/display.hpp"
#include "console/session/terminal_size.hpp"

namespace tavrin::console {

// What a device is and stays while the program runs, read once.
struct DeviceFacts {
  bool keyboard_is_terminal = false;
  bool screen_is_terminal = false;
  // Whether the terminal's bytes are UTF-8.
  bool speaks_utf8 = true;
  // How often the size is looked at again while it is too small, for a
  // terminal that does not tell of every change; nothing for one that does.
  std::optional<std::chrono::milliseconds> size_recheck;
  // Where the cursor stood at start, when the system tells; nothing when the
  // terminal has to be asked by its control sequence.
  std::optional<Position> known_cursor;
  // The device's own display, for a screen that is a grid of cells drawn by
  // the system's calls; nothing for one that takes a terminal's bytes through
  // Write.
  Display* cells = nullptr;
};

// The one seam between a terminal session and the system it runs on: the
// platform moves bytes or cells out and keys in, and tells what happened; the
// session decides what any of it means.
class TerminalDevice {
 public:
  using Clock = std::chrono::steady_clock;
  // Without a time point: for as long as it takes.
  using Deadline = std::optional<Clock::time_point>;

  // What a wait is for: keys (a redirected keyboard is read too), or only
  // time to pass (a redirected keyboard is left for the next read).
  enum class Waiting { kForKeys, kForTime };

  struct WriteResult {
    std::size_t written = 0;
    DeviceEvents events;  // what cut the write short
  };

  virtual ~TerminalDevice() = default;

  // Asked once, by the session on the device.
  virtual DeviceFacts Facts() = 0;
  // The size the screen reports now; nothing when it reports none.
  virtual std::optional<TerminalSize> Size() = 0;

  // Writes `bytes`, waiting for room until `deadline`; stops early, with what
  // went out, when an event arrives or the screen fails.
  virtual WriteResult Write(std::string_view bytes, Deadline deadline) = 0;
  // The bytes that would give a terminal of bytes back as it stands now, for
  // a system where a fault can end the process before the session can; given
  // after everything written. Others have no use for them.
  virtual void PrepareFaultHandBack(std::string_view /*bytes*/) {}

  // The events that arrived since the last call, without waiting; keys that
  // come as events go into `keys`.
  virtual DeviceEvents TakeEvents(KeyQueue& keys) = 0;
  // Waits until keys or bytes arrive (and puts them into `keys`), an event
  // arrives, or `deadline` has passed.
  virtual DeviceEvents Await(KeyQueue& keys, Deadline deadline, Waiting waiting) = 0;
  // Stops the process until it is continued, with the terminal's settings as
  // found meanwhile; called with the screen already handed back.
  virtual void StopUntilContinued() = 0;
  // Puts every setting of the terminal back as found; keys and events are no
  // longer taken. Called once the screen is handed back.
  virtual void RestoreSettings() = 0;
};

}  // namespace tavrin::console
