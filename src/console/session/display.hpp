#pragma once

#include <string>
#include <vector>

#include "console/render/screen.hpp"
#include "console/render/terminal_shape.hpp"
#include "console/session/device_events.hpp"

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

// What a terminal shows: the screen model, or a notice in its place. A
// terminal of bytes and a console of cells are two of these; the session
// decides when each is drawn, the display only how.
//
// A display that writes to a device that can fail or be interrupted says so
// in the events it returns, for the session to act on.
class Display {
 public:
  virtual ~Display() = default;

  // Makes the terminal show `screen`.
  virtual DeviceEvents Show(const Screen& screen) = 0;
  // Shows `frame` in the screen's place, until LeaveNotice.
  virtual DeviceEvents ShowNotice(const PlainFrame& frame) = 0;
  // The notice gives way; the next Show draws the whole screen.
  virtual DeviceEvents LeaveNotice() = 0;
  // The terminal lost what it showed and has `shape` now.
  virtual void Reshape(TerminalShape shape) = 0;
  // Before the process stops: leaves the terminal usable, showing `shown`
  // (the last screen, where there was one) or what it showed before.
  virtual void Suspend(const Screen* shown) = 0;
  // Leaves the terminal as the program found it, showing `screen`, or what
  // it showed before the notice where the notice stands.
  virtual void GiveBack(const Screen& screen) = 0;
};

}  // namespace tavrin::console
