#pragma once

#include <optional>
#include <string>

#include "console/render/change_tracker.hpp"
#include "console/render/screen.hpp"
#include "console/render/terminal_shadow.hpp"
#include "console/render/terminal_shape.hpp"

namespace tavrin::console {

// Works out the bytes that bring a terminal from what it was last sent to what
// the screen model holds. Pure: it writes into a string and keeps a shadow of
// what the terminal shows.
//
// The bytes never rely on the terminal's own wrapping or scrolling: every cell
// is addressed, a write into column 80 is always followed by an absolute move,
// and scrolling goes through a scroll region. Cells the model never wrote keep
// what the terminal showed before the program started and are never touched.
class Renderer {
 public:
  explicit Renderer(TerminalShape shape);

  // Appends to `out` what makes the terminal show `screen`.
  void Render(const Screen& screen, std::string& out);
  // The terminal lost what it showed (a resize, a return from suspension):
  // the next Render repaints every written cell.
  void Invalidate();
  // The terminal has a new size (never below 25 x 80): what it showed is
  // lost as by Invalidate, and erasing keeps to the program's cells of it.
  void Reshape(TerminalShape shape);
  // Appends what hands the terminal back: the cursor shown where the model has it
  // (column 80 when past the end), attributes, character set and scroll region reset.
  void Finish(const Screen& screen, std::string& out);

 private:
  void Present(const Screen& screen, std::string& out, bool handing_back);

  TerminalShape shape_;
  TerminalShadow shown_;
  std::optional<bool> cursor_visible_;  // as last sent
  bool attributes_sent_ = false;
  ChangeTracker changes_;
};

}  // namespace tavrin::console
