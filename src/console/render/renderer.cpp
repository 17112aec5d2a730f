/*
 * Builds a frame's bytes in a fixed order: attributes, cursor hiding, bells, cells, cursor
 * showing. Render and Finish both go through Present, which keeps the shadow, cursor state and
 * attribute flag between calls so that what was already sent is not repeated. Invalidate forgets
 * these three, but the change counts run on.
 */
#include "console/render/renderer.hpp"

#include <algorithm>

#include "console/render/control_sequences.hpp"
#include "console/render/frame_painter.hpp"

namespace tavrin::console {

Renderer::Renderer(TerminalShape shape) : shape_(shape) {}

void Renderer::Render(const Screen& screen, std::string& out) {
  Present(screen, out, false);
}

void Renderer::Invalidate() {
  shown_ = TerminalShadow{};
  cursor_visible_.reset();
  attributes_sent_ = false;
}

void Renderer::Reshape(TerminalShape shape) {
  shape_ = shape;
  Invalidate();
}

void Renderer::Finish(const Screen& screen, std::string& out) {
  Present(screen, out, true);
  if (shown_.g0 != CharacterSet::kAscii) {
    out += sequences::kSelectAscii;
    shown_.g0 = CharacterSet::kAscii;
  }
  out += sequences::kResetAttributes;
  // The reset undoes the light grey on black, so a later frame must send it again.
  attributes_sent_ = false;
}

void Renderer::Present(const Screen& screen, std::string& out, bool handing_back) {
  const ModelChanges changes = changes_.Take(screen);
  if (!attributes_sent_) {
    out += sequences::kLightGreyOnBlack;
    attributes_sent_ = true;
  }
  const bool show_cursor = handing_back || screen.CursorVisible();
  // Hiding first keeps the cursor from being seen racing over the cells.
  if (!show_cursor && cursor_visible_ != false) {
    // An unset state also differs from false, so it too gets the sequence.
    out += sequences::kHideCursor;
    cursor_visible_ = false;
  }
  out.append(static_cast<std::size_t>(changes.bells), '\a');

  std::optional<Position> park;
  if (show_cursor) {
    park = Position{screen.Cursor().row, std::min(screen.Cursor().col, Screen::kCols)};
  }
  const Frame frame(screen);
  FramePainter(frame, shape_, shown_, out).PaintFrame(changes.scrolled, changes.cleared, park);

  if (show_cursor && cursor_visible_ != true) {
    out += sequences::kShowCursor;
    cursor_visible_ = true;
  }
}

}  // namespace tavrin::console
