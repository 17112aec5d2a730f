#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/render/terminal_pen.hpp"
#include "console/render/terminal_shadow.hpp"
#include "console/render/terminal_shape.hpp"

namespace tavrin::console {

// What changed: the difference between a frame of the model and what the
// terminal is known to show, painted with a pen. Where there is more than one
// way (scroll or not, erase or write blanks), each is painted on a copy of the
// shadow and the shortest kept; a way is given up as soon as it is no shorter
// than the best so far.
class FramePainter {
 public:
  static constexpr std::size_t kNoLimit = std::string::npos;

  FramePainter(const Frame& frame, const TerminalShape& shape, TerminalShadow& shown,
               std::string& out, std::size_t limit = kNoLimit)
      : frame_(frame),
        shape_(shape),
        shown_(shown),
        out_(out),
        limit_(limit),
        pen_(frame, shape, shown, out, limit),
        // Erasing below reaches past the program's cells on a larger terminal.
        erase_below_(shape.IsExact()) {}

  // Paints the frame the cheapest of the ways that are correct after the
  // model `scrolled` that many lines or was `cleared`, leaving the cursor at
  // `park` when given.
  void PaintFrame(int scrolled, bool cleared, std::optional<Position> park);

 private:
  struct Trial {
    explicit Trial(const TerminalShadow& from) : shown(from) {}
    TerminalShadow shown;
    std::string out;
  };
  // The ways tried at one level: the best so far and the one being painted
  // take turns in two places, so that a level holds no more than two copies
  // of the shadow however many ways it tries.
  struct Trials {
    const Trial* Best() const { return best < 0 ? nullptr : &*slots[best]; }
    std::optional<Trial> slots[2];
    int best = -1;  // which slot holds the best, or none yet
    int best_preference = -1;
  };

  bool OverLimit() const { return out_.size() >= limit_; }
  std::size_t Remaining() const;
  template <typename Paint>
  void Try(Trials& trials, int preference, Paint paint) const;
  template <typename Paint>
  void Try(Trials& trials, Paint paint) const;
  void Adopt(const Trials& trials);

  bool MayEraseBelow(Position from) const;
  void PaintFrom(std::size_t start, std::optional<Position> park);
  bool NeedsPaint(std::size_t index) const;
  bool NeedsPaint(int row, int col) const { return NeedsPaint(CellIndex(row, col)); }
  std::size_t NextToPaint(std::size_t from) const;
  std::optional<Position> NextToPaint(Position from, std::optional<Position> park) const;
  int PaintBlanks(int row, int col, std::optional<Position> park);
  void FinishBelow(Position first, std::optional<Position> park);

  const Frame& frame_;
  const TerminalShape& shape_;
  TerminalShadow& shown_;
  std::string& out_;
  std::size_t limit_;  // a painter whose bytes reach this is cut off
  TerminalPen pen_;
  bool erase_below_;
};

}  // namespace tavrin::console
