#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_queue.hpp"
#include "console/screen.hpp"
#include "console/terminal_port.hpp"
#include "console/terminal_size.hpp"

namespace tavrin::console {

// Plain text over blank cells in a rectangle from the top-left corner of the
// window, the cursor hidden: what a terminal too small for the screen shows
// in its place.
struct PlainFrame {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> lines;
  friend bool operator==(const PlainFrame&, const PlainFrame&) = default;
};

// The key a device puts in the queue for Ctrl+Break: code 0 to ReadKey,
// never given by PollKey. No key of a PC keyboard has this scan code.
inline constexpr Key kCtrlBreak{0, 0xFF};

// What happened on the platform's side besides keys.
struct DeviceEvents {
  // The program cannot go on: a termination signal, a terminal that has gone
  // away, the end of redirected input, a screen that cannot be written.
  std::optional<ProgramEnd> end;
  // The terminal may have another size and has lost what it showed: a resize,
  // a return from a stop.
  bool reshaped = false;
  // The process is asked to stop until it is continued.
  bool stop = false;

  DeviceEvents& operator|=(const DeviceEvents& later) {
    if (!end) end = later.end;
    reshaped = reshaped || later.reshaped;
    stop = stop || later.stop;
    return *this;
  }
};

// A screen that is a grid of cells, drawn by the system's own calls.
class CellDisplay {
 public:
  virtual ~CellDisplay() = default;

  // Makes the cells show `screen`; after a frame, all of it.
  virtual void Draw(const Screen& screen) = 0;
  // Shows `frame` alone in the window's corner.
  virtual void Draw(const PlainFrame& frame) = 0;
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

  virtual bool KeyboardIsTerminal() const = 0;
  virtual bool ScreenIsTerminal() const = 0;
  // The screen's cells, where it is a grid of them; nothing where it takes a
  // terminal's bytes through Write.
  virtual CellDisplay* Cells() = 0;
  // Whether the terminal's bytes are UTF-8.
  virtual bool SpeaksUtf8() const = 0;
  // The size the screen reports now; nothing when it reports none.
  virtual std::optional<TerminalSize> Size() = 0;
  // How often the size is looked at again while it is too small, for a
  // terminal that does not tell of every change; nothing for one that does.
  virtual std::optional<std::chrono::milliseconds> SizeRecheck() const = 0;
  // Where the cursor stood at start, when the system tells; nothing when the
  // terminal has to be asked by its control sequence.
  virtual std::optional<Position> KnownCursor() const = 0;

  // Writes `bytes`, waiting for room until `deadline`; stops early, with what
  // went out, when an event arrives or the screen fails.
  virtual WriteResult Write(std::string_view bytes, Deadline deadline) = 0;

  // The events that arrived since the last call, without waiting; keys that
  // come as events (Ctrl+Break on a console) go into `keys`.
  virtual DeviceEvents TakeEvents(KeyQueue& keys) = 0;
  // Waits until keys or bytes arrive (and puts them into `keys`), an event
  // arrives, or `deadline` has passed.
  virtual DeviceEvents Await(KeyQueue& keys, Deadline deadline, Waiting waiting) = 0;
  // Stops the process until it is continued, with the terminal's settings as
  // found meanwhile; called with the screen already handed back.
  virtual void StopUntilContinued() = 0;
  // The bytes that give a terminal of bytes back at once as it stands now,
  // given after every screen, for a device whose process may end before the
  // session can give the terminal back (a fault).
  virtual void KeepHandBack(std::string_view /*bytes*/) {}
  // Puts every setting of the terminal back as found; keys and events are no
  // longer taken. Called once the screen is handed back.
  virtual void RestoreSettings() = 0;
};

}  // namespace tavrin::console
